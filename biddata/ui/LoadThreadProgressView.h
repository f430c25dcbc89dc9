// The busy form shown while the load thread runs: a small borderless window, on top of the
// others and centred on the main window, with a turning busy mark and a hidden number label.
// One form serves the program; it is owned by the main window and made on first use.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string_view>

#include "doc/model/Data.h"
#include "platform/process/Bindings.h"

class TZivProgressViewForm : public QWidget, public IDocView {
  Q_OBJECT
public:
  explicit TZivProgressViewForm(QWidget* owner);
  ~TZivProgressViewForm() override;

  // Message 0x2B1D (DOWM_SETIMGPROGRASS) is accepted and ignored; others too.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
  // The form's view handle, for the messages posted to it.
  TViewHandle ViewHandle() const noexcept { return FHandle; }

  QLabel* Label1() const noexcept { return FLabel1; }
  // The animation's step, 0 after creation.
  int32_t ImgIndex = 0;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QLabel* FLabel1;
  QTimer FAnimation;
  TViewHandle FHandle = 0;
};

// The busy form: shown (and brought to the front) or hidden, its number label set to
// `Number`. `Extra` has no effect. Always true. The GUI binds the form's function; without
// one nothing is shown. The main window's load shows it through its load context.
bool ShowZivProgressView(bool Show, int32_t Number, int32_t Extra);
struct BZivProgressView {
  using Type = std::function<void(bool show, int32_t number)>;
  static constexpr std::string_view Name = "ZivProgressView";
  static Type Default() { return {}; }
};

// The busy form of ShowZivProgressView (what InstallBidDataUi binds): shown or hidden, its
// number label set. The form is made on the first show, owned by the bound main form's window
// (MainFormIntf) and centred on it; nothing happens without a main window.
void ShowZivProgressViewForm(bool show, int32_t number);
// The form made so far, or none.
TZivProgressViewForm* ZivProgressViewForm();

// THintExtend: the hint supplier of a control. On every mouse move over the control it asks
// OnHintCheck with the region id of the hint on display; a different answer hides that hint.
// When Qt is about to show a tool tip it asks with id 0 and shows the text filled in, unless
// the text is empty or the region id is 0.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class THintExtend : public QObject {
public:
  using THintCheck = std::function<void(QObject* Source, int X, int Y, std::string& HintStr, int& ShowID)>;

  explicit THintExtend(QObject* owner = nullptr);
  // The control whose hints it supplies (none detaches); the supplier watches its events.
  void SetControl(QWidget* control);
  QWidget* Control() const { return FControl; }
  // The region id of the hint on display, 0 for none.
  int ShownID() const noexcept { return FShownID; }
  THintCheck OnHintCheck;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void HideHint();
  QPointer<QWidget> FControl;
  int FShownID = 0;
};

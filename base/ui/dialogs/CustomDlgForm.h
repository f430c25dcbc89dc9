// The Qt form of custom dialogs: a dialog built from a dialog file's component tree, one Qt
// control per component of the 18 registered classes (the open and save dialogs have none),
// placed where the file puts them.
#pragma once

#include <QDialog>
#include <vector>

#include "base/core/services/CustomDlgService.h"

class QAbstractButton;

class TCustomDlgForm : public QDialog, public ICustomDlgForm {
public:
  // Builds the form from `tree` (the root is the form: caption, client size, font, border
  // style, active control).
  explicit TCustomDlgForm(const TDlgComponent& tree, QWidget* parent = nullptr);

  std::string Text(size_t index) const override;
  void SetText(size_t index, const std::string& text) override;
  void SetCaption(size_t index, const std::string& caption) override;
  bool Checked(size_t index) const override;
  void SetChecked(size_t index, bool checked) override;
  void SetItems(size_t index, const std::vector<std::string>& items) override;
  int32_t ItemIndex(size_t index) const override;
  void SetItemIndex(size_t index, int32_t item) override;
  std::string ItemMarks(size_t index) const override;
  void SetFilter(size_t index, const std::string& filter) override;
  void LoadPicture(size_t index, const std::string& fileName) override;
  void SetOnClick(size_t index, std::function<void()> onClick) override;
  TModalResult ShowModal() override;

  // The Qt control of the component at `index` (nullptr for the open and save dialogs).
  QWidget* Control(size_t index) const;

protected:
  // Escape presses the Cancel button when there is one and does nothing otherwise.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct TItem {
    TDlgClass Class;
    QWidget* Widget;
    std::function<void()> OnClick;
  };
  void Build(const TDlgComponent& parent, QWidget* host);
  QWidget* Make(const TDlgComponent& c, TDlgClass cls, QWidget* host, size_t index);
  QWidget* MakeButton(const TDlgComponent& c, TDlgClass cls, QWidget* host, size_t index);
  void OrderTabs(const TDlgComponent& tree);
  const TItem* At(size_t index) const { return index < FItems.size() ? &FItems[index] : nullptr; }

  std::vector<TItem> FItems;
  QAbstractButton* FCancelButton = nullptr;
  QWidget* FActiveControl = nullptr;
};

// Makes TCustomDlgForm forms owned by the application's active window.
class TQtCustomDlgs : public ICustomDlgService {
public:
  std::unique_ptr<ICustomDlgForm> CreateCustomDlgForm(const TDlgComponent& form) override;
};

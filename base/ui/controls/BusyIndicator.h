// Busy indicators (the turning mark shown while a bid file loads) are small stay-on-top windows:
// a message box opened meanwhile would lie under one, its button covered. The program's message
// and warning boxes hide every marked indicator while they are open and show it again after.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

// Marks the top-level `widget` as a busy indicator.
void MarkBusyIndicator(QWidget& widget);
// Hides the indicator for good: an open box does not show it again when it closes.
void HideBusyIndicator(QWidget& widget);

// Hides the shown busy indicators for its lifetime; those still alive and not hidden for good
// meanwhile are shown again at its end.
class TBusyIndicatorsHidden {
public:
  TBusyIndicatorsHidden();
  ~TBusyIndicatorsHidden();
  TBusyIndicatorsHidden(const TBusyIndicatorsHidden&) = delete;
  TBusyIndicatorsHidden& operator=(const TBusyIndicatorsHidden&) = delete;

private:
  std::vector<QPointer<QWidget>> FHidden;
};

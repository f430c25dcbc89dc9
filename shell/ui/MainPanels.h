// The main window's panels and buttons: a panel with a vertical colour gradient, the caption
// panel that moves the frameless window when dragged and maximises it on a double click, the
// three system buttons drawn by hand, and the picture controls of the page bar.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>
#include <functional>

class TGradientPanel : public QWidget {
  Q_OBJECT
public:
  explicit TGradientPanel(QWidget* parent = nullptr, QColor top = QColor(28, 86, 160),
                          QColor bottom = QColor(18, 60, 120));

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor FTop, FBottom;
};

class TCaptionPanel : public TGradientPanel {
  Q_OBJECT
public:
  explicit TCaptionPanel(QWidget* parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  QPoint FDragFrom;
  bool FDragging = false;
};

// Minimise, restore/maximise or close the top-level window.
class TMySystemButton : public QAbstractButton {
  Q_OBJECT
public:
  enum TKind { sbMinimize, sbRestore, sbClose };
  TMySystemButton(TKind kind, QWidget* parent = nullptr);
  TKind Kind() const noexcept { return FKind; }
  QSize sizeHint() const override { return {30, 24}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  TKind FKind;
  bool FHot = false;
};

// A page-bar control: shows the picture it is given; reports clicks, enter and leave.
class TPageImage : public QWidget {
  Q_OBJECT
public:
  TPageImage(int tag, QWidget* parent = nullptr);
  int Tag() const noexcept { return FTag; }
  void SetPicture(const QPixmap& picture);
  const QPixmap& Picture() const noexcept { return FPicture; }
  // Drawn over the picture (the news number).
  std::function<void(QPainter&)> OnPaintOver;
  QSize sizeHint() const override { return {139, 63}; }

signals:
  void Clicked(TPageImage* sender);
  void Entered(TPageImage* sender);
  void Left(TPageImage* sender);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int FTag;
  QPixmap FPicture;
};

#pragma once

// The few widgets the dialog host needs beyond Qt's own: the window of a top-level dialog, which
// hands its close box and Escape key to the dialog procedure; the tab control, a tab bar over a
// panel that holds the visible page; and the up-down control that steps the number in its buddy edit.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <utility>

class QToolButton;

namespace korvan {

class DialogWindow final : public QDialog {
  public:
    explicit DialogWindow(QWidget* parent);

    // The close box of the title bar (WM_CLOSE).
    std::function<void()> onCloseBox;
    // The Escape key (IDCANCEL).
    std::function<void()> onEscape;
    // F10, or Alt pressed and released with no other key: the keyboard's way into the menu bar.
    std::function<void()> onMenuKey;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    bool altAlone_ = false;  // Alt is down and no other key was pressed since
};

// Check boxes and radio buttons that take a click anywhere in their rectangle, as Windows buttons
// do; Qt's own take it only on the box and the text.
class AreaCheckBox final : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

class AreaRadioButton final : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// A single-selection list box: the user moves its selection but never clears it, as on Windows
// (Qt's own list lets Ctrl with a click take the selection away).
class ListBoxWidget final : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

// A static text drawn as a web link: underlined blue text and the hand cursor over it; a click with
// the left button calls onClick (STN_CLICKED of a static with SS_NOTIFY).
class LinkLabel final : public QLabel {
  public:
    LinkLabel(const QString& text, QWidget* parent);

    std::function<void()> onClick;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Blue on a light background, the palette's link colour on a dark one.
    void FollowBackground();
};

// The tab control: its tab bar is a tab stop (Tab reaches it from the page and goes on into the
// page), and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up choose the next or previous
// tab, round the ends, from anywhere in its window, as the user's click does.
// A frame around the control that has the keyboard focus, drawn over the dialog in the palette's
// highlight colour: the style's own focus marks are faint (a list's is one dotted line) or look the
// same as a default button's, so without it the focus cannot be seen on every control.
class FocusRing final : public QWidget {
  public:
    explicit FocusRing(QWidget* parent);
    // Frames `control` (a child of the ring's parent), or hides the ring for nullptr.
    void Follow(QWidget* control);

    static constexpr int kWidth = 2;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A duration picker that is one tab stop, as the Windows time picker: Tab and Shift+Tab leave it, and
// Left and Right move between its hours, minutes and seconds.
class TimePicker final : public QTimeEdit {
  public:
    using QTimeEdit::QTimeEdit;

  protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TabFrame final : public QWidget {
  public:
    explicit TabFrame(QWidget* parent);

    QTabBar* Bar() const { return bar_; }
    // Places a page at `offset` from the frame's top left corner, but never over the tabs; the frame
    // grows when the page would not fit inside it.
    void PlacePage(QWidget* page, QPoint offset);
    // Makes every tab fit side by side in the frame's width: when the tabs are wider, their font
    // steps down from the frame's own, to at most kSmallestTabFont of it. Called after tab texts
    // change and when the frame is resized.
    void FitTabs();
    static constexpr double kSmallestTabFont = 0.7;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int BarHeight() const;
    void StepTab(bool forward);

    QTabBar* bar_;
    int fittedWidth_ = -1;  // the width the tabs were last fitted to
};

class UpDownControl final : public QWidget {
  public:
    explicit UpDownControl(QWidget* parent);

    // Called with +1 or -1 when the user presses an arrow.
    std::function<void(int)> onStep;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* up_;
    QToolButton* down_;
};

// A push button of a page takes no Enter: only Space and a click press it, and Enter goes no further
// (the window's default button is not pressed either), so no key press in a page starts a command.
class PageButtonKeys final : public QObject {
  public:
    explicit PageButtonKeys(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The Up and Down keys in an up-down's buddy edit step the up-down (UDS_ARROWKEYS): +1 for Up, -1
// for Down. With `leftRight` the Left key counts as Up and the Right key as Down (the arrow keys
// in a group of radio buttons).
class ArrowKeyStepper final : public QObject {
  public:
    ArrowKeyStepper(QObject* parent, std::function<void(int)> onStep, bool leftRight = false)
        : QObject(parent), onStep_(std::move(onStep)), leftRight_(leftRight) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(int)> onStep_;
    bool leftRight_;
};

// What an edit accepts as typed: only digits (ES_NUMBER), and letters turned to capitals
// (ES_UPPERCASE). Text set from code does not pass through it.
class EditValidator final : public QValidator {
  public:
    EditValidator(bool digitsOnly, bool upperCase, QObject* parent);
    State validate(QString& input, int& position) const override;

  private:
    bool digitsOnly_;
    bool upperCase_;
};

}  // namespace korvan

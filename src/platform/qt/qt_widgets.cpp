/*
 * Custom Qt widgets that the dialog host assembles into windows and pages. Most of them hand user
 * actions to std::function members (onCloseBox, onEscape, onMenuKey, onStep, onClick) that their
 * owner sets, and the widget itself does nothing more. DialogWindow handles keyboard and close box
 * input for a whole window. TabFrame draws a tab bar above the pages placed in it, shrinks the tab
 * font until the tabs fit, and switches tabs from keyboard shortcuts. The smaller classes cover
 * up-down buttons, arrow-key stepping, input filtering, link labels, a focus outline and a time
 * editor.
 */
#include "platform/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QToolButton>
#include <algorithm>

namespace korvan {

DialogWindow::DialogWindow(QWidget* parent) : QDialog(parent) {}

// The close is ignored, so the close box never closes the window by itself; when onCloseBox is
// unset, the close box does nothing.
void DialogWindow::closeEvent(QCloseEvent* event) {
    // The procedure decides; it ends the dialog itself when it wants to close.
    event->ignore();
    if (onCloseBox) {
        onCloseBox();
    }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Any key press other than a fresh Alt clears altAlone_. Releasing Alt after Alt+X, or after
    // holding Alt until it repeats, therefore does not count as the menu key.
    altAlone_ = event->key() == Qt::Key_Alt && !event->isAutoRepeat();
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && onMenuKey) {
        event->accept();
        onMenuKey();
        return;
    }
    // Escape is consumed even when onEscape is unset, so QDialog's own reject on Escape never
    // runs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (onEscape) {
            onEscape();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::keyReleaseEvent(QKeyEvent* event) {
    // Only a release that follows a lone Alt press triggers onMenuKey; the flag is reset on every
    // release.
    const bool alone = altAlone_ && event->key() == Qt::Key_Alt;
    altAlone_ = false;
    if (alone && onMenuKey) {
        event->accept();
        onMenuKey();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

QItemSelectionModel::SelectionFlags ListBoxWidget::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    // Any command that would deselect an item becomes NoUpdate, so user input cannot clear a
    // selected item; commands without Deselect pass unchanged.
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    return command.testFlag(QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : command;
}

namespace {

// Narrow tab padding: the tool's tab texts carry a blank on each side already, and all ten pages'
// tabs should fit side by side, as they do on Windows. Scroll arrows appear only when they still
// do not.
class CompactTabStyle final : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) {
            // The horizontal tab padding is capped at 2 pixels; a style that already asks for less
            // keeps its own value.
            return std::min(QProxyStyle::pixelMetric(metric, option, widget), 2);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

TabFrame::TabFrame(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    // The style is parented to the bar so that it is deleted with the bar.
    auto* tabStyle = new CompactTabStyle;
    tabStyle->setParent(bar_);
    bar_->setStyle(tabStyle);
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setElideMode(Qt::ElideNone);
    bar_->setObjectName(QStringLiteral("tabBar"));
    bar_->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(bar_);  // the focus given to the tab control goes to its tabs
    // WindowShortcut makes the keys work anywhere in the window, including while focus is inside a
    // page, not only on the tabs.
    const auto shortcut = [this](QKeyCombination keys, bool forward) {
        auto* key = new QShortcut(QKeySequence(keys), this);
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, this, [this, forward] { StepTab(forward); });
    };
    shortcut(Qt::CTRL | Qt::Key_Tab, true);
    shortcut(Qt::CTRL | Qt::Key_PageDown, true);
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, false);
    shortcut(Qt::CTRL | Qt::Key_PageUp, false);
}

void TabFrame::StepTab(bool forward) {
    const int count = bar_->count();
    // With fewer than two tabs there is nothing to step to. A hidden or disabled frame ignores the
    // keys, because window-wide shortcuts still fire for it.
    if (count < 2 || !isEnabled() || !isVisible()) {
        return;
    }
    // As a click does: the bar tells of the new tab.
    const bool fromPage = !bar_->hasFocus();
    // Stepping back adds count-1 rather than subtracting 1, which keeps the modulo non-negative.
    // With 4 tabs, back from 0 gives (0+3)%4=3, and forward from 3 gives 4%4=0.
    bar_->setCurrentIndex((bar_->currentIndex() + (forward ? 1 : count - 1)) % count);
    // The key came from a page, which has gone with its focus: the new page's first control takes
    // it, as Tab from the tabs would give it.
    if (fromPage && bar_->hasFocus()) {
        // The loop walks the focus chain to the first focusable, enabled and visible widget inside
        // this frame but outside the bar.
        for (QWidget* w = bar_->nextInFocusChain(); w != nullptr && w != bar_; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && !bar_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 &&
                w->isEnabled() && w->isVisible()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

bool PageButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter, both press and release, are swallowed before they reach the watched
        // object; every other event takes the normal path.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int TabFrame::BarHeight() const {
    return bar_->sizeHint().height();
}

void TabFrame::PlacePage(QWidget* page, QPoint offset) {
    // The page never overlaps the bar, and the frame grows (never shrinks) to hold the page plus a
    // 2-pixel margin. With offset (4,10), a bar 24 high and a 200x100 page, the page sits at y 24
    // and the frame needs 206x126.
    const int top = std::max(offset.y(), BarHeight());
    page->move(offset.x(), top);
    const int neededWidth = offset.x() + page->width() + 2;
    const int neededHeight = top + page->height() + 2;
    if (neededWidth > width() || neededHeight > height()) {
        resize(std::max(width(), neededWidth), std::max(height(), neededHeight));
    }
}

void TabFrame::FitTabs() {
    // The bar's natural width is the sum of its tabs' widths (sizeHint ignores the scroll buttons).
    QFont tabFont = font();
    // A font set in pixels reports a point size of -1, so the sign decides which unit is shrunk.
    const bool points = tabFont.pointSizeF() > 0;
    const double full = points ? tabFont.pointSizeF() : tabFont.pixelSize();
    const double step = points ? 0.25 : 1.0;
    // The size drops by a quarter point or by one pixel each round. It stops at the first size
    // whose tabs fit the width, or when one more step would fall below kSmallestTabFont times the
    // full size.
    for (double size = full;; size -= step) {
        if (points) {
            tabFont.setPointSizeF(size);
        } else {
            tabFont.setPixelSize(static_cast<int>(size));
        }
        bar_->setFont(tabFont);
        if (bar_->sizeHint().width() <= width() || size - step < full * kSmallestTabFont) {
            break;
        }
    }
    // Storing the width lets resizeEvent skip refitting when only the height changes.
    fittedWidth_ = width();
    bar_->setGeometry(0, 0, width(), BarHeight());
}

void TabFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without tabs the bar has nothing to fit, so no refit is done.
    if (width() != fittedWidth_ && bar_->count() > 0) {
        FitTabs();
    }
    bar_->setGeometry(0, 0, width(), BarHeight());
}

void TabFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame starts where the bar overlaps its base line, clamped to 0 so the rectangle never
    // starts above the widget.
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    const int top = std::max(0, BarHeight() - overlap);
    option.rect = QRect(0, top, width(), height() - top);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = bar_->sizeHint();
    option.tabBarRect = bar_->geometry();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    // Auto-repeat keeps stepping while a button is held down; NoFocus keeps the keyboard focus on
    // the control the buttons serve.
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(up_, &QToolButton::clicked, this, [this] {
        if (onStep) {
            onStep(+1);
        }
    });
    QObject::connect(down_, &QToolButton::clicked, this, [this] {
        if (onStep) {
            onStep(-1);
        }
    });
}

void UpDownControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An odd height gives the extra pixel to the down button: a height of 21 gives 10 and 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

bool ArrowKeyStepper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up, and Left when leftRight_ is set, steps +1; Down and Right step -1. The key is
        // consumed, so the watched widget never sees it.
        const bool up = key->key() == Qt::Key_Up || (leftRight_ && key->key() == Qt::Key_Left);
        const bool down = key->key() == Qt::Key_Down || (leftRight_ && key->key() == Qt::Key_Right);
        if (up || down) {
            onStep_(up ? +1 : -1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

EditValidator::EditValidator(bool digitsOnly, bool upperCase, QObject* parent)
    : QValidator(parent), digitsOnly_(digitsOnly), upperCase_(upperCase) {}

QValidator::State EditValidator::validate(QString& input, int&) const {
    // Any character outside 0–9 rejects the whole input, and empty input is accepted. No input is
    // ever reported as Intermediate.
    if (digitsOnly_) {
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return Invalid;
            }
        }
    }
    if (upperCase_) {
        // The text is uppercased in place, so the edit shows the changed text.
        input = input.toUpper();
    }
    return Acceptable;
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    FollowBackground();
    setCursor(Qt::PointingHandCursor);
}

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
    // The ring lets clicks through, never takes focus and stays hidden until Follow places it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("focusRing"));
    hide();
}

void FocusRing::Follow(QWidget* control) {
    if (control == nullptr) {
        hide();
        return;
    }
    // Just outside the control, so it covers nothing of it; the ring paints only its border.
    const QRect around = control->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(around);
    // The mask cuts out the inside, leaving a frame kWidth thick around the control. raise keeps
    // the ring above its siblings.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

bool TimePicker::focusNextPrevChild(bool next) {
    // QDateTimeEdit would step through its sections first.
    return QWidget::focusNextPrevChild(next);
}

void TimePicker::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
        // Left and Right move between sections, clamped at the first and last, and select the new
        // section's text.
        const int next = std::clamp(currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1), 0, sectionCount() - 1);
        setCurrentSectionIndex(next);
        setSelectedSection(currentSection());
        event->accept();
        return;
    }
    QTimeEdit::keyPressEvent(event);
}

void LinkLabel::FollowBackground() {
    // Pure blue, as a Windows link, reads well only on a light background; on a dark theme it has too
    // little contrast, and the theme's own link colour is made for that background.
    const QPalette& current = palette();
    // Lightness runs from 0 to 255, so a window colour below 128 counts as dark.
    const bool dark = current.color(QPalette::Window).lightness() < 128;
    const QColor wanted = dark ? current.color(QPalette::Link) : QColor(0, 0, 255);
    // setPalette raises a PaletteChange that calls this method again; the comparison stops that
    // from repeating.
    if (current.color(QPalette::WindowText) != wanted) {
        QPalette colours = current;
        colours.setColor(QPalette::WindowText, wanted);
        setPalette(colours);
    }
}

void LinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        FollowBackground();
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the left button is released inside the label; the base handler runs
    // either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
        onClick();
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace korvan

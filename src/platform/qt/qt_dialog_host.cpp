/*
 * Builds Qt widgets from a dialog template, either as a top-level window or as a page inside a tab
 * frame, with every size converted from dialog units of the template's font. It then stands
 * between those widgets and a DialogProcedure. User actions reach the procedure as command and
 * notify codes through Dispatch, which counts nesting and refuses calls once Destroy has run. The
 * procedure answers through this host's control methods, which find controls by id through byId_
 * into controls_. Changes made from code run with the widget's signals blocked, or under
 * listChangesFromCode_ for list selections, so notices come only from the user. The expected order
 * is construction, Initialise (OnInit, then sizing, placing and showing), RunModalLoop until
 * EndDialog, Destroy, and the destructor, which defers deleting the widgets while Dispatching() is
 * true.
 */
#include "platform/qt/qt_dialog_host.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cassert>

#include "platform/qt/qt_resources.h"
#include "platform/qt/qt_widgets.h"
#include "ui/templates/control_labels.h"

namespace korvan {

namespace {

QString ToQString(std::u16string_view text) {
    // Copies the UTF-16 code units one for one; the length comes from the view, so the text needs
    // no terminator and may hold embedded nulls.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return text.toStdU16String();
}

// Multi-line edits keep Windows line ends on the procedure's side.
QString FromWindowsLines(QString text) {
    // The text is taken by value and changed in place, so each CR LF pair becomes one LF; a lone
    // CR stays as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString ToWindowsLines(QString text) {
    // The plain edit holds bare LF line ends, so "a\nb" (3 characters) comes back as "a\r\nb" (4),
    // the form SetItemText took.
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

std::optional<QTime> ToQTime(const TimeField& value) {
    // QTime accepts only hours 0 to 23 and minutes and seconds 0 to 59, so a field outside that
    // gives nullopt and the callers leave the picker as it was.
    const QTime time(value.hour, value.minute, value.second);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

Qt::Alignment TextAlignment(std::uint32_t styles) {
    // Centre is tested before right, so a style carrying both bits is centred; with neither bit
    // the text is left-aligned.
    if ((styles & kAlignCenter) != 0) {
        return Qt::AlignHCenter;
    }
    if ((styles & kAlignRight) != 0) {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

}  // namespace

// base_ is measured from font_, which is initialised just before it from the template. context_ is
// the receiver for every connection and the parent of every timer, so resetting it later cuts all
// routes to the procedure at once. BuildWindow runs last, when all of these are ready.
QtDialogHost::QtDialogHost(QtMenuLookup menus, const DialogTemplate& dialog, DialogProcedure& procedure,
                           QtDialogHost* owner, TabFrame* pageParent)
    : menus_(std::move(menus)),
      dialog_(dialog),
      procedure_(procedure),
      owner_(owner),
      pageParent_(pageParent),
      font_(DialogFont(dialog)),
      base_(MeasureBaseUnits(font_)),
      context_(std::make_unique<QObject>()) {
    BuildWindow();
}

QtDialogHost::~QtDialogHost() {
    // context_ goes first, so no signal or timer can reach the procedure while the widgets are
    // torn down below.
    context_.reset();
    // A modal loop still running for this host is told to quit; RunModalLoop returns once control
    // goes back to it.
    if (loop_ != nullptr) {
        loop_->quit();
    }
    if (root_ != nullptr) {
        // Deleting the widget tree while a procedure call is on the stack could free a widget
        // whose signal led here, so in that case the window is only hidden and its deletion is
        // left to the event loop.
        if (Dispatching()) {
            root_->hide();
            root_->deleteLater();
        } else {
            delete root_.data();
        }
    }
}

// ---------------------------------------------------------------- construction

template <class F>
void QtDialogHost::Dispatch(F&& handler) {
    // After Destroy no notice reaches the procedure. The depth goes up around each call, so a
    // procedure call that sets a control which signals again leaves the count above zero until the
    // outermost call returns.
    if (destroyed_) {
        return;
    }
    ++dispatchDepth_;
    handler();
    --dispatchDepth_;
}

void QtDialogHost::BuildWindow() {
    // The template rectangle gives the client size here; a page is placed at its top-left inside
    // the tab frame, while a window's position is chosen later, in Initialise.
    const QRect client = DialogRectToPixels(dialog_.rect, base_);
    if (pageParent_ != nullptr) {
        // A page is a plain child of the tab frame and is both root and client: it has no title
        // bar, layout, close box or Escape handling of its own.
        auto* page = new QWidget(pageParent_);
        page->setFont(font_);
        page->setFixedSize(client.size());
        root_ = page;
        client_ = page;
        pageParent_->PlacePage(page, client.topLeft());
    } else {
        // With an owner the dialog becomes a child window of the owner's top-level window and a
        // Qt::Dialog; without one it is a window of its own.
        QWidget* parentWindow = owner_ != nullptr ? owner_->Window()->window() : nullptr;
        window_ = new DialogWindow(parentWindow);
        window_->setFont(font_);
        // CustomizeWindowHint turns off Qt's default decorations, so only the hints added below
        // appear: a template with caption and system menu but no minimise style gets a title bar
        // and a close button only.
        Qt::WindowFlags flags = (parentWindow != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
        if (dialog_.Has(kDialogCaption)) {
            flags |= Qt::WindowTitleHint;
        }
        if (dialog_.Has(kDialogSysMenu)) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if (dialog_.Has(kDialogMinimize)) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        // The window cannot grow: never a maximise button, only the minimise box the template asks for.
        flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
        window_->setWindowFlags(flags);
        window_->setSizeGripEnabled(false);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // SetFixedSize keeps the window at the layout's size hint: the client plus any menu bar
        // that SetMenu adds later, and no larger.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        client_ = new QWidget(window_);
        client_->setFixedSize(client.size());
        layout->addWidget(client_);
        // The close box goes through OnClose; Escape arrives as a click on the Cancel id, as a
        // button press would.
        window_->onCloseBox = [this] { HandleCloseBox(); };
        window_->onEscape = [this] { Notify(kIdCancel, kBnClicked); };
        root_ = window_;
    }
    // Object names carry the resource id and, for controls, the control id, so any widget can be
    // found by name from its ids.
    root_->setObjectName(QStringLiteral("dialog_%1").arg(dialog_.resourceId));
    root_->setWindowTitle(ToQString(dialog_.title));
    // Controls come before the background and the focus ring, so the ring, created last, is the
    // client's topmost child and draws over the controls.
    BuildControls(client_);
    ApplyBackground();
    focusRing_ = new FocusRing(client_);
    // qApp outlives the host, so context_ is the context here: resetting it in the destructor ends
    // this connection.
    QObject::connect(qApp, &QApplication::focusChanged, context_.get(),
                     [this](QWidget* /*old*/, QWidget* now) { FrameFocus(now); });
}

void QtDialogHost::FrameFocus(QWidget* focus) {
    // Covers a focus change before the ring exists.
    if (focusRing_ == nullptr) {
        return;
    }
    // The control the focus is in (a drop-down's or picker's inner editor counts as the control).
    for (QWidget* w = focus; w != nullptr && w != client_; w = w->parentWidget()) {
        if (w->parentWidget() == client_) {
            const auto control = std::find_if(controls_.begin(), controls_.end(),
                                              [w](const Control& c) { return c.widget == w; });
            // The tab strip marks its focused tab itself.
            if (control != controls_.end() && control->kind != ControlClass::Tab) {
                focusRing_->Follow(w);
                return;
            }
            // A direct child of the client that is not in controls_ (the ring itself, a hidden
            // name label) or is the tab strip gets no ring.
            break;
        }
    }
    focusRing_->Follow(nullptr);
}

namespace {

// Paints a widget's background in one colour before the widget paints itself. The colour is not
// put into the widget's palette: every palette set on a widget is a new one (Qt detaches it), its
// children's too, and the style caches its pictures of controls under the palette's key, so each
// rebuilt page would add a new set of pictures to Qt's pixmap cache.
class BackgroundPainter : public QObject {
public:
    // Parented to the widget, so it is deleted with it; it filters the widget's own events.
    BackgroundPainter(QWidget* widget, QColor colour) : QObject(widget), colour_(colour) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the damaged rectangle is filled, and the event then goes on (the base filter
        // returns false), so the widget paints itself over the colour.
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), colour_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QColor colour_;
};

}  // namespace

void QtDialogHost::ApplyBackground() {
    // The colour is read once, when the window is built; without one the style's background stays.
    const std::optional<std::uint32_t> colour = procedure_.BackgroundColour();
    if (!colour) {
        return;
    }
    // The value is read as a QRgb, red in bits 16 to 23 and blue in the low byte; fromRgb ignores
    // the top byte. The painter belongs to client_ and is not kept by the host.
    new BackgroundPainter(client_, QColor::fromRgb(static_cast<QRgb>(*colour)));
}

void QtDialogHost::BuildControls(QWidget* client) {
    // Lambdas and up-down buddies hold indices into controls_, so its order must match the
    // template's.
    controls_.reserve(dialog_.controls.size());
    int group = 0;
    for (const ControlTemplate& source : dialog_.controls) {
        // Each control with the group-start style opens a new radio group; controls before the
        // first one share group 0. With group starts on controls 3 and 7, controls 3 to 6 form
        // group 1 and 7 onwards group 2.
        if (source.Has(kGroupStart)) {
            ++group;
        }
        Control control;
        control.id = source.id;
        control.kind = source.kind;
        control.styles = source.styles;
        control.radioGroup = group;
        control.widget = CreateControl(source, client);
        control.widget->setObjectName(QStringLiteral("control_%1").arg(source.id));
        control.widget->setEnabled(!source.Has(kInitiallyDisabled));
        if (source.Has(kInitiallyHidden)) {
            control.widget->setVisible(false);
        }
        // Only an edit immediately before the up-down becomes its buddy; otherwise buddy stays
        // negative and the up-down keeps a value of its own.
        if (source.kind == ControlClass::UpDown && !controls_.empty()) {
            // The up-down attaches to the control created just before it (UDS_AUTOBUDDY).
            const std::size_t previous = controls_.size() - 1;
            if (controls_[previous].kind == ControlClass::Edit) {
                control.buddy = static_cast<int>(previous);
            }
        }
        controls_.push_back(control);
        // A control with id -1 is not entered in byId_, so no method can reach it by id.
        if (source.id != -1) {
            byId_.emplace(source.id, controls_.size() - 1);
        }
    }
    // Signals are connected only once every control exists, since a radio's handlers scan the
    // whole list and an up-down reaches its buddy's widget; placing an up-down then narrows that
    // buddy.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        ConnectControl(i);
        if (controls_[i].kind == ControlClass::UpDown) {
            PlaceUpDown(i);
        }
    }
    // Naming needs the whole list, since a field's label is looked for among all of the template's
    // controls.
    NameFields();
    // Group boxes are frames drawn behind the controls they surround.
    for (const Control& control : controls_) {
        // Lowering puts each group box under its siblings, so painting and clicks reach the
        // controls inside its frame.
        if (control.kind == ControlClass::GroupBox) {
            control.widget->lower();
        }
    }
}

QWidget* QtDialogHost::CreateControl(const ControlTemplate& source, QWidget* client) {
    // Converted before the switch: most kinds get this rectangle at the end, while a bitmap and a
    // drop-down list set their own geometry and return early.
    const QRect rect = DialogRectToPixels(source.rect, base_);
    const QString text = ToQString(source.text);
    QWidget* widget = nullptr;
    switch (source.kind) {
        case ControlClass::Static: {
            // The only static that notifies: its click reaches the procedure as a button click of
            // its id.
            if (source.Has(kWebLink)) {
                auto* link = new LinkLabel(text, client);
                const int id = source.id;
                link->onClick = [this, id] { Notify(id, kBnClicked); };
                widget = link;
                break;
            }
            auto* label = new QLabel(text, client);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(TextAlignment(source.styles) | Qt::AlignTop);
            label->setWordWrap(source.Has(kMultiLine));
            // Plain labels let the mouse pass through to what lies beneath them.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (source.Has(kEtchedLine)) {
                label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            }
            widget = label;
            break;
        }
        case ControlClass::StaticBitmap: {
            auto* label = new QLabel(client);
            // When the picture is null the template's rectangle is kept instead of the picture's
            // size.
            const QPixmap picture = BitmapResource(source.imageId);
            label->setPixmap(picture);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            // A bitmap static takes the size of its picture.
            widget->setGeometry(
                QRect(rect.topLeft(), picture.isNull() ? rect.size() : picture.deviceIndependentSize().toSize()));
            return widget;
        }
        case ControlClass::GroupBox: {
            auto* box = new QGroupBox(text, client);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            widget = box;
            break;
        }
        case ControlClass::PushButton:
        case ControlClass::DefPushButton: {
            auto* button = new QPushButton(text, client);
            if (pageParent_ != nullptr) {
                // A page is part of its window, not a dialog of its own: none of its buttons is the
                // window's default, nor becomes it with the focus, and Enter presses none of them.
                button->setAutoDefault(false);
                // The filter is parented to the button and deleted with it.
                button->installEventFilter(new PageButtonKeys(button));
            } else {
                button->setDefault(source.kind == ControlClass::DefPushButton);
            }
            widget = button;
            break;
        }
        case ControlClass::CheckBox: {
            auto* box = new AreaCheckBox(text, client);
            // Right-to-left layout puts the box after its text, which is what the text-left style
            // asks for.
            if (source.Has(kTextLeft)) {
                box->setLayoutDirection(Qt::RightToLeft);
            }
            widget = box;
            break;
        }
        case ControlClass::RadioButton: {
            auto* radio = new AreaRadioButton(text, client);
            // Groups follow the template, not the widget tree, so the host does the excluding.
            radio->setAutoExclusive(false);
            if (source.Has(kTextLeft)) {
                radio->setLayoutDirection(Qt::RightToLeft);
            }
            widget = radio;
            break;
        }
        case ControlClass::Edit: {
            const bool digits = source.Has(kDigitsOnly);
            const bool upper = source.Has(kUpperCase);
            // Validators are attached to single-line edits only, so digits-only and upper-case do
            // not apply to a multi-line edit; its length limit is kept in textLimit and enforced
            // by RefuseBeyondLimit.
            if (source.Has(kMultiLine)) {
                auto* edit = new QPlainTextEdit(client);
                edit->setPlainText(FromWindowsLines(text));
                edit->setReadOnly(source.Has(kReadOnly));
                // Tab moves the focus on instead of inserting a tab character.
                edit->setTabChangesFocus(true);
                widget = edit;
            } else {
                auto* edit = new QLineEdit(text, client);
                edit->setReadOnly(source.Has(kReadOnly));
                if (source.Has(kPassword)) {
                    edit->setEchoMode(QLineEdit::Password);
                }
                edit->setAlignment(TextAlignment(source.styles) | Qt::AlignVCenter);
                if (digits || upper) {
                    // The validator is parented to the edit, which deletes it.
                    edit->setValidator(new EditValidator(digits, upper, edit));
                }
                widget = edit;
            }
            break;
        }
        case ControlClass::ComboDropDownList: {
            auto* combo = new QComboBox(client);
            combo->setEditable(false);
            // The visible rows are how many text lines fit in the template height, at least one: a
            // 96-pixel rectangle with a 16-pixel line height shows 6 items.
            combo->setMaxVisibleItems(std::max(1, rect.height() / std::max(1, QFontMetrics(font_).height())));
            widget = combo;
            // The template's height includes the opened list; the closed box is one text row high.
            const int closed = std::min(rect.height(), combo->sizeHint().height());
            widget->setGeometry(rect.x(), rect.y(), rect.width(), closed);
            return widget;
        }
        case ControlClass::ListBox: {
            auto* list = new ListBoxWidget(client);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setUniformItemSizes(true);
            widget = list;
            break;
        }
        case ControlClass::Tab: {
            widget = new TabFrame(client);
            break;
        }
        case ControlClass::TimePicker: {
            // A duration of up to one hour: hours without a leading zero, minutes and seconds, each
            // section stepped by the arrows, the Up and Down keys and the mouse wheel.
            auto* picker = new TimePicker(client);
            // H gives hours without a leading zero, so 0:05:30 is five and a half minutes; the
            // picker starts at zero.
            picker->setDisplayFormat(QStringLiteral("H:mm:ss"));
            picker->setTime(QTime(0, 0, 0));
            picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A typed time outside the range is moved to the nearest allowed time instead of being
            // refused.
            picker->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
            widget = picker;
            break;
        }
        case ControlClass::UpDown: {
            widget = new UpDownControl(client);
            break;
        }
        case ControlClass::Progress: {
            auto* bar = new QProgressBar(client);
            bar->setTextVisible(false);
            // 0 to 100 with no text until SetProgressRange changes it.
            bar->setRange(0, 100);
            bar->setValue(0);
            widget = bar;
            break;
        }
    }
    // Every ControlClass case sets widget or returns, so this trips only on a kind without a case
    // in the switch.
    assert(widget != nullptr);
    widget->setGeometry(rect);
    // Edits, list boxes, drop-downs and time pickers keep their default focus whatever the
    // template says. Other controls without a tab stop leave the Tab chain: statics take no focus
    // at all, the rest focus by click only.
    if (!source.Has(kTabStop) && source.kind != ControlClass::Edit && source.kind != ControlClass::ListBox &&
        source.kind != ControlClass::ComboDropDownList && source.kind != ControlClass::TimePicker) {
        // Buttons without a tab stop are still reachable with the mouse, as on Windows.
        widget->setFocusPolicy(source.kind == ControlClass::Static ? Qt::NoFocus : Qt::ClickFocus);
    }
    return widget;
}

void QtDialogHost::PlaceUpDown(std::size_t index) {
    Control& control = controls_[index];
    if (control.buddy < 0) {
        return;
    }
    // UDS_ALIGNRIGHT: the arrows sit inside the right end of the buddy, which gives up that room.
    QWidget* buddy = controls_[static_cast<std::size_t>(control.buddy)].widget;
    const QRect area = buddy->geometry();
    // The arrows keep the up-down's own width, but never more than half the buddy: a 60-pixel edit
    // with a 12-pixel up-down becomes 48 pixels wide, with the arrows at x+48 to x+59.
    const int arrowsWidth = std::min(control.widget->width(), area.width() / 2);
    buddy->setGeometry(area.x(), area.y(), area.width() - arrowsWidth, area.height());
    control.widget->setGeometry(area.right() + 1 - arrowsWidth, area.y(), arrowsWidth, area.height());
}

void QtDialogHost::ConnectControl(std::size_t index) {
    Control& control = controls_[index];
    const int id = control.id;
    // Every connection below uses context_ as its context, so the destructor cuts them all by
    // resetting it.
    QObject* context = context_.get();
    switch (control.kind) {
        case ControlClass::PushButton:
        case ControlClass::DefPushButton:
        case ControlClass::CheckBox:
            QObject::connect(static_cast<QAbstractButton*>(control.widget), &QAbstractButton::clicked,
                             context, [this, id] { Notify(id, kBnClicked); });
            break;
        case ControlClass::RadioButton:
            QObject::connect(static_cast<QAbstractButton*>(control.widget), &QAbstractButton::clicked,
                             context, [this, index] {
                                 const Control& clicked = controls_[index];
                                 // Every radio of the same template group is set with its signals
                                 // blocked, so no further clicks are sent. The clicked one is set
                                 // checked again too, since a non-exclusive radio clicked while
                                 // checked turns itself off.
                                 for (Control& other : controls_) {
                                     if (other.kind == ControlClass::RadioButton &&
                                         other.radioGroup == clicked.radioGroup) {
                                         auto* radio = static_cast<QRadioButton*>(other.widget);
                                         const QSignalBlocker blocker(radio);
                                         radio->setChecked(&other == &clicked);
                                     }
                                 }
                                 Notify(clicked.id, kBnClicked);
                             });
            // The arrow keys move to the previous or next button of the group, round its ends, and
            // choose it, as the dialog manager does with automatic radio buttons.
            control.widget->installEventFilter(new ArrowKeyStepper(
                context,
                [this, index](int delta) {
                    // The group holds this group's radios that are enabled and visible, plus the
                    // one the key came from whatever its state, so its position is always found.
                    const Control& from = controls_[index];
                    std::vector<std::size_t> group;
                    for (std::size_t i = 0; i < controls_.size(); ++i) {
                        const Control& c = controls_[i];
                        if (c.kind == ControlClass::RadioButton && c.radioGroup == from.radioGroup &&
                            (i == index || (c.widget->isEnabled() && c.widget->isVisibleTo(client_)))) {
                            group.push_back(i);
                        }
                    }
                    const auto at = std::find(group.begin(), group.end(), index) - group.begin();
                    const auto count = static_cast<std::ptrdiff_t>(group.size());
                    // Wraps round both ends. With four radios and the key on the first (at 0), a
                    // positive delta gives (0 + 3) % 4 = 3, any other gives 1.
                    const std::size_t next = group[static_cast<std::size_t>((at + (delta > 0 ? count - 1 : 1)) % count)];
                    // In a group of one, next equals index and nothing happens; otherwise click()
                    // moves the check and notifies through the click handler above.
                    if (next != index) {
                        auto* radio = static_cast<QRadioButton*>(controls_[next].widget);
                        radio->setFocus(Qt::TabFocusReason);
                        radio->click();
                    }
                },
                true));
            break;
        case ControlClass::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(control.widget)) {
                // textEdited fires only for the user's edits, so setting the text from code sends
                // no update.
                QObject::connect(line, &QLineEdit::textEdited, context,
                                 [this, id] { Notify(id, kEnUpdate); });
            } else if (auto* text = qobject_cast<QPlainTextEdit*>(control.widget)) {
                // textChanged fires for code changes too, which are made with signals blocked.
                QObject::connect(text, &QPlainTextEdit::textChanged, context, [this, index, id] {
                    // The limit is enforced before the notice, so the procedure reads text already
                    // cut back.
                    RefuseBeyondLimit(index);
                    Notify(id, kEnUpdate);
                });
            }
            break;
        case ControlClass::ComboDropDownList:
            // activated fires only when the user picks an item, even the one already shown;
            // setCurrentIndex from code sends nothing.
            QObject::connect(static_cast<QComboBox*>(control.widget), &QComboBox::activated, context,
                             [this, id] { Notify(id, kCbnSelChange); });
            break;
        case ControlClass::ListBox: {
            // The notice follows the selection, not the current row: a mouse press makes the row
            // current before it selects it, and the procedure must read the new selection while it
            // handles the notice. Changes from code are made under listChangesFromCode_.
            auto* list = static_cast<QListWidget*>(control.widget);
            QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                             [this, id](const QItemSelection& selected) {
                                 // A change that selects nothing new, such as a clear, sends no
                                 // notice.
                                 if (listChangesFromCode_ == 0 && !selected.isEmpty()) {
                                     Notify(id, kLbnSelChange);
                                 }
                             });
            break;
        }
        case ControlClass::Tab:
            QObject::connect(static_cast<TabFrame*>(control.widget)->Bar(), &QTabBar::currentChanged, context,
                             [this, id] { Dispatch([&] { procedure_.OnNotify(id, kTcnSelChange); }); });
            break;
        case ControlClass::UpDown:
            // The up-down's own arrows and, below, the arrow keys in its buddy both go through
            // StepUpDown.
            static_cast<UpDownControl*>(control.widget)->onStep = [this, index](int delta) {
                StepUpDown(index, delta);
            };
            if (control.buddy >= 0) {
                QWidget* buddy = controls_[static_cast<std::size_t>(control.buddy)].widget;
                buddy->installEventFilter(
                    new ArrowKeyStepper(context, [this, index](int delta) { StepUpDown(index, delta); }));
            }
            break;
        // These kinds send nothing; a time picker's value is read when the procedure asks for it
        // with Time.
        case ControlClass::Static:
        case ControlClass::StaticBitmap:
        case ControlClass::GroupBox:
        case ControlClass::TimePicker:
        case ControlClass::Progress:
            break;
    }
}

void QtDialogHost::StepUpDown(std::size_t index, int delta) {
    Control& control = controls_[index];
    // Starts from what the buddy shows, so a number the user typed is stepped from rather than the
    // stored value.
    const int current = UpDownValue(control.id);
    // The up arrow moves toward the upper end of the range, whichever way round the range was given.
    const int direction = control.upDownHigh >= control.upDownLow ? delta : -delta;
    const int lowest = std::min(control.upDownLow, control.upDownHigh);
    const int highest = std::max(control.upDownLow, control.upDownHigh);
    // A range given as low 10, high 0, with value 5: an up step of +1 becomes direction -1 and
    // gives 4. At either end the value stays and no notice is sent.
    const int next = std::clamp(current + direction, lowest, highest);
    if (next == current) {
        return;
    }
    control.upDownValue = next;
    if (control.buddy >= 0) {
        // The buddy edit shows the new number, as the user changed it: its owner hears of it.
        Control& buddy = controls_[static_cast<std::size_t>(control.buddy)];
        if (auto* line = qobject_cast<QLineEdit*>(buddy.widget)) {
            const QSignalBlocker blocker(line);
            // Written with the edit's signals blocked, and the notice below is sent by hand, so
            // the owner hears of the change once, as an update from the buddy's id.
            line->setText(QString::number(next));
        }
        Notify(buddy.id, kEnUpdate);
    }
}

// ---------------------------------------------------------------- screen-reader names

namespace {

// A label's text as a screen reader says it: without the mnemonic marks of a Windows label.
QString SpokenText(QString text) {
    // Doubled ampersands are parked as \x01 so that only the single mnemonic marks are removed:
    // "Save && &Exit" becomes "Save \x01 Exit" and then "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // simplified() trims the ends and folds any run of whitespace, line breaks included, into one
    // space.
    return text.simplified();
}

QString ControlText(QWidget* widget) {
    // Only labels, buttons and group boxes give text to name a field by; any other widget gives an
    // empty name.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        return box->title();
    }
    return {};
}

}  // namespace

void QtDialogHost::NameFields() {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& control = controls_[i];
        // Kinds that IsNamedByLabel rejects get no accessible name here.
        if (!IsNamedByLabel(control.kind)) {
            continue;
        }
        // The label's index is kept in the field, so a later SetItemText on the label renames its
        // fields through NameFieldsOf.
        if (const std::optional<std::size_t> label = LabelIndex(dialog_, i)) {
            control.label = static_cast<int>(*label);
            control.widget->setAccessibleName(SpokenText(ControlText(controls_[*label].widget)));
            // The label's buddy is also the "labelled by" relation, which a screen reader on Linux
            // reads for a drop-down list (whose name there is its current item). A label names its
            // first field; an up-down or time picker after it shares the label.
            auto* text = qobject_cast<QLabel*>(controls_[*label].widget);
            // Only the first field to reach a plain label takes it as buddy, and a link label is
            // never used. A later field of the same label keeps the accessible name only, except a
            // drop-down list, which gets a hidden label of its own as buddy.
            if (text != nullptr && text->buddy() == nullptr && dynamic_cast<LinkLabel*>(text) == nullptr) {
                text->setBuddy(control.widget);
            } else if (control.kind == ControlClass::ComboDropDownList) {
                // The hidden carrier is a child of the client, is never shown, and is re-texted by
                // NameFieldsOf together with the field.
                control.nameCarrier = new QLabel(control.widget->accessibleName(), client_);
                control.nameCarrier->setTextFormat(Qt::PlainText);
                control.nameCarrier->hide();
                control.nameCarrier->setBuddy(control.widget);
            }
        } else if (pageParent_ != nullptr) {
            // A page's record list has no label: it lists the records of the page, so the page's
            // tab names it. A language change rebuilds the page after the tabs are re-texted.
            const QTabBar* bar = pageParent_->Bar();
            control.widget->setAccessibleName(SpokenText(bar->tabText(bar->currentIndex())));
        } else {
            // A dialog's lone field (the password entry's) is what the dialog's title asks for.
            control.widget->setAccessibleName(SpokenText(root_->windowTitle()));
        }
    }
}

void QtDialogHost::NameFieldsOf(std::size_t labelIndex) {
    // Runs after a label's text changes: each field that stored this label's index is renamed,
    // hidden carriers included; fields named after the title or a tab match no label and are left
    // alone.
    const QString name = SpokenText(ControlText(controls_[labelIndex].widget));
    for (Control& control : controls_) {
        if (control.label == static_cast<int>(labelIndex)) {
            control.widget->setAccessibleName(name);
            if (control.nameCarrier != nullptr) {
                control.nameCarrier->setText(name);
            }
        }
    }
}

// ---------------------------------------------------------------- dispatch and lifetime

void QtDialogHost::Notify(int controlId, int notifyCode) {
    // A control without an id (-1) sends nothing.
    if (controlId == -1) {
        return;
    }
    Dispatch([&] { procedure_.OnCommand(controlId, notifyCode); });
}

void QtDialogHost::Initialise() {
    bool focusFirst = false;
    // OnInit's result decides whether the host puts the focus on the first control; false leaves
    // it wherever the procedure set it.
    Dispatch([&] { focusFirst = procedure_.OnInit(*this); });
    // OnInit may end or destroy the dialog; then it is never sized or shown, and RunModalLoop
    // returns at once.
    if (ended_ || destroyed_) {
        return;
    }
    if (window_ != nullptr) {
        QWidget* parentWindow = window_->parentWidget();
        // The owner's screen if it has one, otherwise the primary screen; with no screen at all a
        // 1024 by 768 area is assumed.
        QScreen* screen = parentWindow != nullptr && parentWindow->screen() != nullptr
                              ? parentWindow->screen()
                              : QGuiApplication::primaryScreen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QSize frame = FrameExtent();
        // The order matters: widening for the title changes the client width that FitOnScreen
        // compares with the room, and adjustSize then takes the size the layout settles on.
        WidenForTitle();
        // The room is the available area less the frame, so the outer window, title bar included,
        // fits.
        FitOnScreen(available.size() - frame);
        window_->adjustSize();
        // Fixed on the window itself, not only through its layout, so the window manager is told
        // before the window maps that it cannot be resized or maximised.
        window_->setFixedSize(window_->size());
        const QRect area = parentWindow != nullptr ? parentWindow->frameGeometry() : available;
        QPoint at;
        // Centred on the owner's frame, or on the available area when there is no owner; otherwise
        // the template's x and y count from the owner's top-left corner.
        if (dialog_.Has(kDialogCentered) || parentWindow == nullptr) {
            at = area.center() - QPoint(window_->width() / 2, window_->height() / 2);
        } else {
            at = area.topLeft() + QPoint(DialogUnitsToPixelsX(dialog_.rect.x, base_),
                                         DialogUnitsToPixelsY(dialog_.rect.y, base_));
        }
        // The whole window, title bar first, stays on the screen: the user must be able to reach its
        // title bar to move it and its close box.
        const QSize outer = window_->size() + frame;
        // The far edge is fitted first and the near edge wins last, so a window wider than the
        // screen starts at its left edge. With an available area 0 to 1919 wide and an outer width
        // of 400, x 1700 becomes 1520.
        at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width())));
        at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height())));
        window_->move(at);
        // Set before show(), since Qt applies a change of modality when a window is shown; input
        // to the other windows is then blocked.
        window_->setWindowModality(Qt::ApplicationModal);
    }
    root_->show();
    // A page shown because the user moved along the tabs with the keyboard leaves the focus on the
    // tabs: the next arrow key goes on to the next tab instead of acting on the page's first control.
    if (pageParent_ != nullptr && pageParent_->Bar()->hasFocus()) {
        // A page whose tab strip holds the focus never takes it, whatever OnInit returned.
        focusFirst = false;
    }
    if (focusFirst) {
        // The first control in template order that is enabled, visible within the dialog and takes
        // Tab focus gets the focus; statics and controls without a tab stop are passed over.
        for (const Control& control : controls_) {
            if (control.widget->isEnabled() && control.widget->isVisibleTo(root_) &&
                control.widget->focusPolicy() & Qt::TabFocus) {
                control.widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

QSize QtDialogHost::FrameExtent() const {
    // Before a window is mapped its frame is not known: take an open window's, or the style's idea
    // of a title bar and border.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        // The frame is the difference between a window's outer and inner geometry; another visible
        // top-level window's is taken as this one's. A difference with either side zero or less
        // counts as empty and is passed over.
        if (other != window_ && other->isVisible()) {
            const QSize extent = other->frameGeometry().size() - other->geometry().size();
            if (!extent.isEmpty()) {
                return extent;
            }
        }
    }
    // With no such window the style gives a border on each side and a title bar on top: border 4
    // and title 22 give 8 by 30.
    const int border = window_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window_);
    const int title = window_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window_);
    return {2 * border, title + 2 * border};
}

int QtDialogHost::TitleBarWidth(const QString& title, bool minimiseBox) {
    // A bold application font stands in for the title font. Each button box is counted as two line
    // heights, plus two more for margins: with a minimise box, a 200-pixel title and a 15-pixel
    // line, (2 * 3 + 2) * 15 = 120 is added, 320 in all.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int boxes = minimiseBox ? 3 : 2;
    return metrics.horizontalAdvance(title) + (2 * boxes + 2) * metrics.height();
}

void QtDialogHost::WidenForTitle() {
    if (!dialog_.Has(kDialogCaption)) {
        return;
    }
    // extra is how much narrower the client is than the title needs; zero or less when it already
    // fits.
    const int extra = TitleBarWidth(window_->windowTitle(), dialog_.Has(kDialogMinimize)) - client_->width();
    if (extra <= 0) {
        return;
    }
    // The direct children, controls and focus ring alike, move right by half the extra so the
    // content stays centred: a 30-pixel shortfall moves each by 15.
    for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->move(child->x() + extra / 2, child->y());
    }
    client_->setFixedWidth(client_->width() + extra);
}

void QtDialogHost::FitOnScreen(QSize room) {
    // The window's fixed content is as large as its template. Where the screen has less room (a
    // small screen, a large display scale), the content goes into a scroll area as large as the room.
    const int menu = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    const QSize content = client_->size();
    // The room is never taken as less than 100 pixels either way, even on a tiny screen.
    const int maxWidth = std::max(room.width(), 100);
    const int maxHeight = std::max(room.height() - menu, 100);
    if (content.width() <= maxWidth && content.height() <= maxHeight) {
        return;
    }
    // The scroll area is made once, taking the client out of the window's layout; a later call
    // only resizes it.
    if (scroll_ == nullptr) {
        scroll_ = new QScrollArea(window_);
        scroll_->setObjectName(QStringLiteral("scroll_%1").arg(dialog_.resourceId));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(false);
        window_->layout()->removeWidget(client_);
        scroll_->setWidget(client_);
        window_->layout()->addWidget(scroll_);
    }
    const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    bool across = content.width() > maxWidth;
    bool down = content.height() > maxHeight;
    // A scroll bar takes room of its own and may make the other one needed.
    for (int i = 0; i < 2; ++i) {
        across = content.width() + (down ? bar : 0) > maxWidth;
        down = content.height() + (across ? bar : 0) > maxHeight;
    }
    // Each side is the content plus the other bar if present, capped at the room.
    scroll_->setFixedSize(std::min(content.width() + (down ? bar : 0), maxWidth),
                          std::min(content.height() + (across ? bar : 0), maxHeight));
}

void QtDialogHost::RunModalLoop() {
    if (ended_ || destroyed_) {
        return;
    }
    // A nested loop: this call returns only when EndDialog or the destructor quits it, and loop_
    // points at it only while it runs.
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
}

void QtDialogHost::HandleCloseBox() {
    // OnClose returning false counts the close box as a Cancel click; both calls run within one
    // dispatch.
    Dispatch([&] {
        if (!procedure_.OnClose()) {
            procedure_.OnCommand(kIdCancel, kBnClicked);
        }
    });
}

void QtDialogHost::DeliverDeviceChange() {
    Dispatch([&] { procedure_.OnDeviceChange(); });
}

void QtDialogHost::Destroy() {
    if (destroyed_) {
        return;
    }
    // OnDestroy runs before destroyed_ is set, so the procedure can still use the host in it;
    // afterwards no notice, command or timer reaches the procedure.
    ++dispatchDepth_;
    procedure_.OnDestroy();
    --dispatchDepth_;
    destroyed_ = true;
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    if (root_ != nullptr) {
        // The window is only hidden here; the destructor frees it.
        root_->hide();
    }
}

// ---------------------------------------------------------------- window

int QtDialogHost::ResourceId() const {
    return dialog_.resourceId;
}

void QtDialogHost::SetTitle(std::u16string_view title) {
    root_->setWindowTitle(ToQString(title));
    // In a window, fields without a label are named after the title, so they follow a new title; a
    // page's title names nothing.
    if (pageParent_ == nullptr) {
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (IsNamedByLabel(controls_[i].kind) && controls_[i].label < 0) {
                controls_[i].widget->setAccessibleName(SpokenText(root_->windowTitle()));
            }
        }
    }
}

std::u16string QtDialogHost::Title() const {
    return ToU16(root_->windowTitle());
}

void QtDialogHost::EndDialog(int result) {
    // Only the first result counts. Called before RunModalLoop, the flag still makes that loop
    // return at once.
    if (ended_) {
        return;
    }
    ended_ = true;
    result_ = result;
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

bool QtDialogHost::SendCommand(int controlId, int notifyCode) {
    // Unlike Notify, any id is passed on, -1 included; after Destroy nothing is delivered and
    // false is returned.
    if (destroyed_) {
        return false;
    }
    ++dispatchDepth_;
    const bool handled = procedure_.OnCommand(controlId, notifyCode);
    --dispatchDepth_;
    return handled;
}

void QtDialogHost::SetTimer(int timerId, unsigned milliseconds) {
    if (destroyed_) {
        return;
    }
    // operator[] makes an empty slot for a new id; a timer is made once per id and later calls
    // only restart it with the new period.
    QTimer*& timer = timers_[timerId];
    if (timer == nullptr) {
        // Parented to context_, so every timer is deleted with it in the destructor.
        timer = new QTimer(context_.get());
        QObject::connect(timer, &QTimer::timeout, context_.get(),
                         [this, timerId] { Dispatch([&] { procedure_.OnTimer(timerId); }); });
    }
    // As on Windows, a period below 10 ms is taken as 10 ms, so a timer never spins the loop.
    timer->start(static_cast<int>(std::clamp<unsigned>(milliseconds, 10, 0x7FFFFFFF)));
}

void QtDialogHost::KillTimer(int timerId) {
    // The timer is stopped and kept, so SetTimer with the same id restarts it; an unknown id is
    // ignored.
    const auto it = timers_.find(timerId);
    if (it != timers_.end()) {
        it->second->stop();
    }
}

void QtDialogHost::SetIcon(int iconId) {
    const QIcon icon = IconResource(iconId);
    // A null icon leaves the current one.
    if (!icon.isNull()) {
        root_->setWindowIcon(icon);
    }
}

// ---------------------------------------------------------------- menu

void QtDialogHost::SetMenu(int menuResourceId) {
    // Only a window takes a menu bar; a page ignores the call.
    if (window_ == nullptr) {
        return;
    }
    // Without a lookup, or with an id it does not know, nothing changes and any earlier menu
    // stays.
    const MenuTemplate* menu = menus_ ? menus_(menuResourceId) : nullptr;
    if (menu == nullptr) {
        return;
    }
    // Deleting the bar deletes the menus and actions it owns, so the popup and item tables are
    // emptied with it.
    if (menuBar_ != nullptr) {
        delete menuBar_;
        popups_.clear();
        menuItems_.clear();
    }
    menuBar_ = new QMenuBar(window_);
    // The bar is drawn inside the window rather than handed to a desktop-wide menu bar.
    menuBar_->setNativeMenuBar(false);
    menuBar_->setObjectName(QStringLiteral("menu_%1").arg(menuResourceId));
    for (const MenuPopupTemplate& popup : menu->popups) {
        QMenu* qmenu = menuBar_->addMenu(ToQString(popup.text));
        popups_.push_back(qmenu);
        for (const MenuItemTemplate& item : popup.items) {
            QAction* action = qmenu->addAction(ToQString(item.text));
            action->setObjectName(QStringLiteral("command_%1").arg(item.commandId));
            const int command = item.commandId;
            QObject::connect(action, &QAction::triggered, context_.get(),
                             [this, command] { Notify(command, kMenuCommand); });
            menuItems_.emplace(command, action);
        }
    }
    // F10 or Alt opens the first menu; the arrow keys go on from there, as in a Windows menu bar.
    window_->onMenuKey = [this] {
        // Making the first action active opens its popup; with no popups the key does nothing.
        if (menuBar_ != nullptr && !menuBar_->actions().isEmpty()) {
            menuBar_->setActiveAction(menuBar_->actions().front());
        }
    };
    // As the layout's menu bar it sits above the client and counts in the fixed size; invalidate
    // and activate resize the window to it at once.
    static_cast<QVBoxLayout*>(window_->layout())->setMenuBar(menuBar_);
    window_->layout()->invalidate();
    window_->layout()->activate();
}

void QtDialogHost::SetMenuPopupText(int position, std::u16string_view text) {
    // Positions count popups in the order of the menu template; out of range is ignored.
    if (position >= 0 && static_cast<std::size_t>(position) < popups_.size()) {
        popups_[static_cast<std::size_t>(position)]->setTitle(ToQString(text));
    }
}

void QtDialogHost::SetMenuItemText(int commandId, std::u16string_view text) {
    const auto it = menuItems_.find(commandId);
    if (it != menuItems_.end()) {
        it->second->setText(ToQString(text));
    }
}

// ---------------------------------------------------------------- controls

QtDialogHost::Control* QtDialogHost::Find(int id) {
    // byId_ maps an id to its index in controls_, which is filled only in BuildControls, so the
    // pointer stays valid for the host's life.
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &controls_[it->second];
}

const QtDialogHost::Control* QtDialogHost::Find(int id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &controls_[it->second];
}

QWidget* QtDialogHost::ControlWidget(int id) const {
    const Control* control = Find(id);
    return control == nullptr ? nullptr : control->widget;
}

TabFrame* QtDialogHost::TabControl(int id) const {
    // Null for an unknown id and for any control that is not a tab, so tab methods on the wrong id
    // do nothing.
    const Control* control = Find(id);
    return control != nullptr && control->kind == ControlClass::Tab ? static_cast<TabFrame*>(control->widget)
                                                                    : nullptr;
}

void QtDialogHost::SetItemText(int id, std::u16string_view text) {
    Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    const QString value = ToQString(text);
    QWidget* widget = control->widget;
    // The control's signals are blocked for the change, so text set from code sends no notice.
    const QSignalBlocker blocker(widget);
    switch (control->kind) {
        case ControlClass::Static:
            static_cast<QLabel*>(widget)->setText(value);
            break;
        case ControlClass::GroupBox:
            static_cast<QGroupBox*>(widget)->setTitle(value);
            break;
        case ControlClass::PushButton:
        case ControlClass::DefPushButton:
        case ControlClass::CheckBox:
        case ControlClass::RadioButton:
            static_cast<QAbstractButton*>(widget)->setText(value);
            break;
        case ControlClass::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                // An upper-case edit's validator puts text from code in capitals too, as ES_UPPERCASE
                // does with WM_SETTEXT.
                line->setText(value);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
                plain->setPlainText(FromWindowsLines(value));
            }
            break;
        case ControlClass::ComboDropDownList: {
            // A drop-down list shows only its items: the text selects the item that holds it.
            auto* combo = static_cast<QComboBox*>(widget);
            // MatchFixedString compares without regard to case; text matching no item leaves the
            // selection as it was.
            const int index = combo->findText(value, Qt::MatchFixedString);
            if (index >= 0) {
                combo->setCurrentIndex(index);
            }
            break;
        }
        case ControlClass::StaticBitmap:
        case ControlClass::ListBox:
        case ControlClass::Tab:
        case ControlClass::TimePicker:
        case ControlClass::UpDown:
        case ControlClass::Progress:
            // Kinds without text of their own keep it as their window title, so ItemText reads
            // back what was set.
            widget->setWindowTitle(value);
            break;
    }
    // The index comes from the pointer's offset in controls_; if the control is a label, the
    // fields it names are renamed too.
    NameFieldsOf(static_cast<std::size_t>(control - controls_.data()));
}

std::u16string QtDialogHost::ItemText(int id) const {
    const Control* control = Find(id);
    if (control == nullptr) {
        return {};
    }
    QWidget* widget = control->widget;
    switch (control->kind) {
        case ControlClass::Static:
            return ToU16(static_cast<QLabel*>(widget)->text());
        case ControlClass::GroupBox:
            return ToU16(static_cast<QGroupBox*>(widget)->title());
        case ControlClass::PushButton:
        case ControlClass::DefPushButton:
        case ControlClass::CheckBox:
        case ControlClass::RadioButton:
            return ToU16(static_cast<QAbstractButton*>(widget)->text());
        case ControlClass::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                return ToU16(line->text());
            }
            if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
                // Line ends go back as CR LF, the form SetItemText takes.
                return ToU16(ToWindowsLines(plain->toPlainText()));
            }
            return {};
        case ControlClass::ComboDropDownList:
            return ToU16(static_cast<QComboBox*>(widget)->currentText());
        case ControlClass::TimePicker:
            // The text as shown, such as "0:05:30" for five and a half minutes.
            return ToU16(static_cast<QTimeEdit*>(widget)->text());
        case ControlClass::StaticBitmap:
        case ControlClass::ListBox:
        case ControlClass::Tab:
        case ControlClass::UpDown:
        case ControlClass::Progress:
            return ToU16(widget->windowTitle());
    }
    return {};
}

void QtDialogHost::SetItemText8(int id, std::string_view text) {
    // Latin-1: each byte becomes the character of the same code, so every byte reads back unchanged.
    const QString value = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // Each byte becomes one UTF-16 unit, so the text keeps its length.
    SetItemText(id, value.toStdU16String());
}

std::string QtDialogHost::ItemText8(int id) const {
    const std::u16string text = ItemText(id);
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        // A character above 0xFF becomes '?'; every other character becomes its own byte, so text
        // set with SetItemText8 reads back unchanged.
        bytes.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    }
    return bytes;
}

void QtDialogHost::MoveCaretToEnd(int id) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        // Moves the caret without selecting anything.
        line->end(false);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control->widget)) {
        plain->moveCursor(QTextCursor::End);
    }
}

namespace {
// Characters before `position` of a plain text edit, a line break counting as CR LF.
int WindowsPosition(const QString& text, int position) {
    // Each LF before the position adds one for its CR: in "ab\ncd", position 4 (before d) is 5 in
    // CR LF terms.
    return position + static_cast<int>(text.left(position).count(QLatin1Char('\n')));
}
}  // namespace

int QtDialogHost::CaretPosition(int id) const {
    const Control* control = Find(id);
    if (control == nullptr) {
        return 0;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        return line->cursorPosition();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control->widget)) {
        // Reported in CR LF terms, matching what ItemText returns.
        return WindowsPosition(plain->toPlainText(), plain->textCursor().position());
    }
    return 0;
}

void QtDialogHost::SetCaretPosition(int id, int position) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        line->setCursorPosition(std::clamp(position, 0, static_cast<int>(line->text().size())));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control->widget)) {
        const QString text = plain->toPlainText();
        int at = 0;
        // Advances while the next plain position is still within the CR LF position. In "ab\ncd",
        // position 4 gives 3 (start of "cd"); position 3, between CR and LF, gives 2 (end of
        // "ab"); a position past the end gives the end.
        while (at < text.size() && WindowsPosition(text, at + 1) <= position) {
            ++at;
        }
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(at);
        plain->setTextCursor(cursor);
    }
}

void QtDialogHost::SetTextLimit(int id, int characters) {
    Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        // A negative limit becomes 0; a single-line edit enforces the limit itself.
        line->setMaxLength(std::max(characters, 0));
    } else if (qobject_cast<QPlainTextEdit*>(control->widget) != nullptr) {
        // A multi-line edit only records the limit for RefuseBeyondLimit, which counts each line
        // break as two characters.
        control->textLimit = std::max(characters, 0);
    }
}

void QtDialogHost::RefuseBeyondLimit(std::size_t index) {
    const Control& control = controls_[index];
    auto* plain = qobject_cast<QPlainTextEdit*>(control.widget);
    // A negative textLimit means no limit is checked.
    if (plain == nullptr || control.textLimit < 0) {
        return;
    }
    const QString text = plain->toPlainText();
    // over is how many characters, in CR LF terms, the text holds beyond the limit.
    const int over = WindowsPosition(text, static_cast<int>(text.size())) - control.textLimit;
    if (over <= 0) {
        return;
    }
    // What the user just typed or pasted ends at the cursor: drop its tail until the text fits,
    // as a Windows edit refuses what goes beyond its limit.
    QTextCursor cursor = plain->textCursor();
    const int end = cursor.position();
    int start = end;
    // Walks back from the caret until enough is dropped; a line break may drop one more than
    // needed, and the walk stops at the start of the text. With over = 2 and "xy" just typed
    // before the caret, both are removed.
    for (int dropped = 0; dropped < over && start > 0; --start) {
        dropped += text[start - 1] == QLatin1Char('\n') ? 2 : 1;
    }
    // Blocked so the removal sends no second textChanged and so no second notice.
    const QSignalBlocker blocker(plain);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    plain->setTextCursor(cursor);
}

void QtDialogHost::SetFocus(int id) {
    if (const Control* control = Find(id)) {
        control->widget->setFocus(Qt::OtherFocusReason);
        // An edit given the focus has its whole text selected, as when the user tabs into it, so
        // what is typed next replaces it.
        if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
            line->selectAll();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control->widget)) {
            plain->selectAll();
        }
    }
}

void QtDialogHost::SetCheck(int id, bool checked) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    // Only checkable buttons are set, with their signals blocked: no notice is sent, and the other
    // radios of the group keep their state.
    if (auto* button = qobject_cast<QAbstractButton*>(control->widget);
        button != nullptr && button->isCheckable()) {
        const QSignalBlocker blocker(button);
        button->setChecked(checked);
    }
}

bool QtDialogHost::IsChecked(int id) const {
    const Control* control = Find(id);
    if (control == nullptr) {
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(control->widget);
    return button != nullptr && button->isCheckable() && button->isChecked();
}

void QtDialogHost::Enable(int id, bool enabled) {
    if (const Control* control = Find(id)) {
        control->widget->setEnabled(enabled);
    }
}

bool QtDialogHost::IsEnabled(int id) const {
    const Control* control = Find(id);
    // isEnabledTo(client_) looks only at the control and the widgets between it and the client,
    // not at whether the dialog itself is enabled.
    return control != nullptr && control->widget->isEnabledTo(client_);
}

void QtDialogHost::Show(int id, bool visible) {
    if (const Control* control = Find(id)) {
        control->widget->setVisible(visible);
    }
}

bool QtDialogHost::IsVisible(int id) const {
    const Control* control = Find(id);
    // isVisibleTo(client_) ignores whether the dialog is shown, so a control reads visible before
    // the window appears or while its page is hidden.
    return control != nullptr && control->widget->isVisibleTo(client_);
}

// ---------------------------------------------------------------- lists

void QtDialogHost::ClearItems(int id) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    // The blocker silences the widget only, not a list's selection model, whose handler checks the
    // counter handed to fromCode instead.
    const QSignalBlocker blocker(control->widget);
    const ListChangeFromCode fromCode(listChangesFromCode_);
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        combo->clear();
    } else if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        list->clear();
    }
}

int QtDialogHost::AddItem(int id, std::u16string_view text) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return kNoSelection;
    }
    const QSignalBlocker blocker(control->widget);
    const ListChangeFromCode fromCode(listChangesFromCode_);
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        const int selected = combo->currentIndex();
        // Each new item's data starts at 0.
        combo->addItem(ToQString(text), QVariant::fromValue<qlonglong>(0));
        // Adding an item selects nothing; Qt would select the first item of an empty box.
        combo->setCurrentIndex(selected);
        // The new item is last, so its index is count - 1.
        return combo->count() - 1;
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        auto* item = new QListWidgetItem(ToQString(text));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        list->addItem(item);
        return list->count() - 1;
    }
    return kNoSelection;
}

int QtDialogHost::ItemCount(int id) const {
    const Control* control = Find(id);
    if (control == nullptr) {
        return 0;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        return combo->count();
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        return list->count();
    }
    return 0;
}

std::u16string QtDialogHost::ItemString(int id, int index) const {
    const Control* control = Find(id);
    // An index out of range gives an empty string, as an unknown id does.
    if (control == nullptr || index < 0 || index >= ItemCount(id)) {
        return {};
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        return ToU16(combo->itemText(index));
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        return ToU16(list->item(index)->text());
    }
    return {};
}

void QtDialogHost::SetItemData(int id, int index, std::intptr_t data) {
    const Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= ItemCount(id)) {
        return;
    }
    // Kept as a 64-bit integer in the item's data, so any intptr_t value comes back unchanged.
    const QVariant value = QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data));
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        combo->setItemData(index, value);
    } else if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        list->item(index)->setData(Qt::UserRole, value);
    }
}

std::intptr_t QtDialogHost::ItemData(int id, int index) const {
    const Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= ItemCount(id)) {
        return -1;  // CB_ERR / LB_ERR
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        return static_cast<std::intptr_t>(combo->itemData(index).toLongLong());
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        return static_cast<std::intptr_t>(list->item(index)->data(Qt::UserRole).toLongLong());
    }
    return -1;
}

void QtDialogHost::SetSelection(int id, int index) {
    const Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    // An index out of range clears the selection: the drop-down shows no item and the list has
    // neither a current nor a selected row.
    const bool inRange = index >= 0 && index < ItemCount(id);
    const QSignalBlocker blocker(control->widget);
    const ListChangeFromCode fromCode(listChangesFromCode_);
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        combo->setCurrentIndex(inRange ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        if (inRange) {
            // ClearAndSelect makes the row current and the only one selected.
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        } else {
            list->setCurrentRow(-1);
            list->clearSelection();
        }
    }
}

int QtDialogHost::Selection(int id) const {
    const Control* control = Find(id);
    if (control == nullptr) {
        return kNoSelection;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        // currentIndex is -1 when the box shows no item.
        return combo->currentIndex();
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        // The selected row, which may not be the current one yet while its notice is handled (a
        // key moves the selection before the current row).
        const QModelIndexList selected = list->selectionModel()->selectedIndexes();
        // Single selection means at most one row is selected; the first is returned.
        return selected.isEmpty() ? kNoSelection : selected.front().row();
    }
    return kNoSelection;
}

// ---------------------------------------------------------------- tabs

void QtDialogHost::InsertTab(int id, int index, std::u16string_view text) {
    if (TabFrame* frame = TabControl(id)) {
        // Blocked so that the first tab put into an empty bar, which becomes current, sends no
        // selection change.
        const QSignalBlocker blocker(frame->Bar());
        frame->Bar()->insertTab(index, ToQString(text));
        frame->FitTabs();
    }
}

void QtDialogHost::SetTabText(int id, int index, std::u16string_view text) {
    if (TabFrame* frame = TabControl(id)) {
        frame->Bar()->setTabText(index, ToQString(text));
        frame->FitTabs();
    }
}

std::u16string QtDialogHost::TabText(int id, int index) const {
    const TabFrame* frame = TabControl(id);
    // tabText of an index out of range is empty.
    return frame == nullptr ? std::u16string() : ToU16(frame->Bar()->tabText(index));
}

int QtDialogHost::TabCount(int id) const {
    const TabFrame* frame = TabControl(id);
    return frame == nullptr ? 0 : frame->Bar()->count();
}

int QtDialogHost::TabSelection(int id) const {
    const TabFrame* frame = TabControl(id);
    return frame == nullptr ? kNoSelection : frame->Bar()->currentIndex();
}

// ---------------------------------------------------------------- time pickers

void QtDialogHost::SetTime(int id, const TimeField& value) {
    Control* control = Find(id);
    if (control == nullptr || control->kind != ControlClass::TimePicker) {
        return;
    }
    const std::optional<QTime> time = ToQTime(value);
    if (!time) {
        return;  // an impossible time is refused and the picker keeps its value
    }
    auto* picker = static_cast<QTimeEdit*>(control->widget);
    const QSignalBlocker blocker(picker);
    picker->setTime(*time);
    // The whole field is stored, so members the picker does not show come back from Time
    // unchanged.
    control->time = value;
}

TimeField QtDialogHost::Time(int id) const {
    const Control* control = Find(id);
    if (control == nullptr || control->kind != ControlClass::TimePicker) {
        return {};
    }
    // Hours, minutes and seconds come from the picker, since the user may have changed them; every
    // other member comes from the last SetTime.
    TimeField value = control->time;
    const QTime shown = static_cast<QTimeEdit*>(control->widget)->time();
    value.hour = static_cast<std::uint16_t>(shown.hour());
    value.minute = static_cast<std::uint16_t>(shown.minute());
    value.second = static_cast<std::uint16_t>(shown.second());
    return value;
}

void QtDialogHost::SetTimeRange(int id, const TimeField& lowest, const TimeField& highest) {
    const Control* control = Find(id);
    if (control == nullptr || control->kind != ControlClass::TimePicker) {
        return;
    }
    const std::optional<QTime> low = ToQTime(lowest);
    const std::optional<QTime> high = ToQTime(highest);
    // If either end is an impossible time the range is left as it was.
    if (!low || !high) {
        return;
    }
    auto* picker = static_cast<QTimeEdit*>(control->widget);
    const QSignalBlocker blocker(picker);
    picker->setTimeRange(*low, *high);
}

// ---------------------------------------------------------------- up-downs and progress bars

void QtDialogHost::SetUpDownRange(int id, int lowest, int highest) {
    if (Control* control = Find(id); control != nullptr && control->kind == ControlClass::UpDown) {
        // Only stored: the value and the buddy's text are not clamped to the new range until the
        // next step, SetUpDownValue or UpDownValue.
        control->upDownLow = lowest;
        control->upDownHigh = highest;
    }
}

void QtDialogHost::SetUpDownValue(int id, int value) {
    Control* control = Find(id);
    if (control == nullptr || control->kind != ControlClass::UpDown) {
        return;
    }
    const int lowest = std::min(control->upDownLow, control->upDownHigh);
    const int highest = std::max(control->upDownLow, control->upDownHigh);
    // Clamped whichever way round the range was given: range 100 to 0 and value 150 give 100.
    control->upDownValue = std::clamp(value, lowest, highest);
    if (control->buddy >= 0) {
        auto* line = qobject_cast<QLineEdit*>(controls_[static_cast<std::size_t>(control->buddy)].widget);
        if (line != nullptr) {
            const QSignalBlocker blocker(line);
            line->setText(QString::number(control->upDownValue));
        }
    }
}

int QtDialogHost::UpDownValue(int id) const {
    const Control* control = Find(id);
    if (control == nullptr || control->kind != ControlClass::UpDown) {
        return 0;
    }
    // With a buddy the number is what the buddy shows (the user may have typed it), kept in range.
    if (control->buddy >= 0) {
        auto* line = qobject_cast<QLineEdit*>(controls_[static_cast<std::size_t>(control->buddy)].widget);
        bool ok = false;
        // toInt fails on empty or non-numeric text, leaving ok false, and the stored value is
        // returned instead.
        const int typed = line != nullptr ? line->text().trimmed().toInt(&ok) : 0;
        if (ok) {
            return std::clamp(typed, std::min(control->upDownLow, control->upDownHigh),
                              std::max(control->upDownLow, control->upDownHigh));
        }
    }
    return control->upDownValue;
}

void QtDialogHost::SetProgressRange(int id, int lowest, int highest) {
    if (const Control* control = Find(id); control != nullptr && control->kind == ControlClass::Progress) {
        // A highest below lowest becomes a one-value range at lowest: 50 and 10 give 50 to 50.
        static_cast<QProgressBar*>(control->widget)->setRange(lowest, std::max(lowest, highest));
    }
}

void QtDialogHost::SetProgress(int id, int position) {
    if (const Control* control = Find(id); control != nullptr && control->kind == ControlClass::Progress) {
        auto* bar = static_cast<QProgressBar*>(control->widget);
        // Positions outside the range are clamped to its nearer end.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
}

}  // namespace korvan

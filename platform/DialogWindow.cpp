/*
 * Builds a frameless top-level or child widget from a bundle template and keeps its controls in an
 * id map. Button clicks become kWmCommand messages, which event() routes through OnMessage to
 * OnCommand or OnNotify. RunModal nests a QEventLoop held in modalLoop_. EndDialog, the destructor
 * and EndEveryModalRun leave that loop, and a process-wide flag makes later runs return cancel at
 * once. Painting composes the background once, hands it to BackgroundClient children, then copies
 * only damaged areas.
 */
#include "DialogWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "ResourceBundle.h"
#include "SingleInstance.h"

namespace ambrel {
namespace {

// A function-local static shared by every dialog; an empty function means no hook.
std::function<void(DialogWindow&)>& ModalHook() {
    static std::function<void(DialogWindow&)> hook;
    return hook;
}

// Set by EndEveryModalRun and cleared by AllowModalRuns; RunModal reads it before showing
// anything.
bool& ModalRunsEndedFlag() {
    static bool ended = false;
    return ended;
}

// "center" wins over "right" when both styles are given; text always starts at the top.
Qt::Alignment LabelAlignment(const bundle::ControlTemplate& entry) {
    if (entry.HasStyle("center"))
        return Qt::AlignHCenter | Qt::AlignTop;
    if (entry.HasStyle("right"))
        return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

DialogWindow::DialogWindow(int templateId, QWidget* parent, Kind kind)
    : QWidget(parent), templateId_(templateId) {
    if (kind == Kind::TopLevel)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Valid because paintEvent copies the composed background over each damaged area with Source
    // composition.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without a template the widget keeps its default size and has no controls, and hasTemplate_
    // stays false so RunModal fails.
    if (const bundle::DialogTemplate* dialog = FindDialog(templateId)) {
        hasTemplate_ = true;
        resize(dialog->width, dialog->height);
        BuildControls(*dialog);
    }
}

DialogWindow::~DialogWindow() {
    // Destroyed during its own run: leaving with kIdCancel lets RunModal return, where the
    // QPointer sees the dialog is gone.
    if (modalLoop_ != nullptr)
        modalLoop_->exit(kIdCancel);
}

// ---- Controls ------------------------------------------------------------------

void DialogWindow::BuildControls(const bundle::DialogTemplate& dialog) {
    // Null until the first radio button; CreateControl updates it through the reference so later
    // radios join the same group.
    QButtonGroup* radioGroup = nullptr;
    for (const bundle::ControlTemplate& entry : dialog.controls) {
        // Kept so TemplateText and Attach can find the entry by id; a repeated id overwrites it,
        // and RegisterControl deletes the earlier widget.
        templateControls_[entry.id] = entry;
        QWidget* control = CreateControl(entry, radioGroup);
        control->setGeometry(entry.x, entry.y, entry.width, entry.height);
        if (entry.HasStyle("bold")) {
            QFont font = control->font();
            font.setBold(true);
            control->setFont(font);
        }
        control->setEnabled(!entry.HasStyle("disabled"));
        control->setVisible(!entry.HasStyle("hidden"));
        RegisterControl(entry.id, control);
    }
}

QWidget* DialogWindow::CreateControl(const bundle::ControlTemplate& entry,
                                     QButtonGroup*& radioGroup) {
    const QString text = TemplateText(entry.id);
    const std::string& kind = entry.kind;
    if (kind == "static" || kind == "picture") {
        auto* label = new QLabel(text, this);
        label->setAlignment(LabelAlignment(entry));
        label->setWordWrap(!entry.HasStyle("nowrap"));
        return label;
    }
    if (kind == "button")
        return new QPushButton(text, this);
    if (kind == "edit") {
        auto* edit = new QLineEdit(this);
        if (entry.HasStyle("password"))
            edit->setEchoMode(QLineEdit::Password);
        edit->setReadOnly(entry.HasStyle("readonly"));
        if (entry.HasStyle("number"))
            edit->setValidator(new QIntValidator(0, 999999999, edit));
        return edit;
    }
    if (kind == "check")
        return new QCheckBox(text, this);
    if (kind == "radio") {
        // Radio buttons are exclusive within their group: a "group" style
        // starts a new one, the following radio buttons join it.
        auto* radio = new QRadioButton(text, this);
        // A first radio without "group" still opens a group, so every radio belongs to one.
        if (entry.HasStyle("group") || radioGroup == nullptr)
            radioGroup = new QButtonGroup(this);
        radioGroup->addButton(radio, entry.id);
        return radio;
    }
    if (kind == "combo")
        return new QComboBox(this);
    if (kind == "scrollbar") {
        // A square or taller rectangle is vertical: 16x100 is vertical, 100x16 horizontal.
        return new QScrollBar(entry.height >= entry.width ? Qt::Vertical : Qt::Horizontal, this);
    }
    if (kind == "frame") {
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        return frame;
    }
    // Every kind not matched above becomes a plain QWidget.
    return new QWidget(this);  // "page": the place of a child dialog
}

QWidget* DialogWindow::FindControl(int id) const {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void DialogWindow::RegisterControl(int id, QWidget* control) {
    // Registering the same widget again does nothing; otherwise the old holder of the id is
    // deleted only after the new one is mapped and wired.
    QWidget* previous = FindControl(id);
    if (previous == control)
        return;
    controls_[id] = control;
    SetControlId(control, id);
    WireCommands(id, control);
    delete previous;
}

void DialogWindow::AdoptInPlace(int id, QWidget* control) {
    if (QWidget* previous = FindControl(id)) {
        control->setGeometry(previous->geometry());
        control->setFont(previous->font());
        control->setEnabled(previous->isEnabled());
        // isHidden rather than isVisible, since isVisible is false for every control while the
        // dialog itself is not yet shown.
        control->setVisible(!previous->isHidden());
        control->stackUnder(previous);
    } else {
        control->setGeometry(0, 0, 0, 0);
    }
    RegisterControl(id, control);
}

void DialogWindow::WireCommands(int id, QWidget* control) {
    // Only buttons produce commands: push, check and radio buttons all derive from
    // QAbstractButton.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id]() { SendWindowMessage(this, kWmCommand, static_cast<WParam>(id)); });
    }
}

const bundle::ControlTemplate* DialogWindow::TemplateControl(int id) const {
    auto found = templateControls_.find(id);
    return found == templateControls_.end() ? nullptr : &found->second;
}

QString DialogWindow::TemplateText(int id) const {
    const bundle::ControlTemplate* entry = TemplateControl(id);
    if (entry == nullptr || entry->textId == 0)
        return {};
    return FindString(entry->textId).value_or(QString());
}

// ---- Life and modal runs --------------------------------------------------------

void DialogWindow::Initialise() {
    // The flag is set before OnInitDialog, so a show or RunModal from inside it does not run it
    // twice.
    if (initialised_)
        return;
    initialised_ = true;
    OnInitDialog();
}

int DialogWindow::RunModal() {
    if (!hasTemplate_ || modalLoop_ != nullptr)
        return kRunFailed;
    Initialise();
    // Reset so a run left other than through EndDialog reports cancel.
    result_ = kIdCancel;
    // After EndEveryModalRun the dialog is initialised but never shown.
    if (ModalRunsEndedFlag())
        return kIdCancel;
    if (BlocksOtherWindows())
        setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();

    // Detects deletion during loop.exec, after which no member may be touched.
    QPointer<DialogWindow> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    if (ModalHook()) {
        // Deferred to the loop's first turn so the hook sees a shown, running dialog; the recheck
        // covers a hook removed or a run ended meanwhile.
        QTimer::singleShot(0, this, [this]() {
            if (ModalHook() && modalLoop_ != nullptr)
                ModalHook()(*this);
        });
    }
    int exitCode = loop.exec(QEventLoop::DialogExec);
    if (self.isNull())
        return exitCode;  // destroyed while it ran: the loop was left with kIdCancel
    // Cleared so IsRunningModal turns false and a new run may start; modality is dropped so a
    // later plain show is not modal.
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return result_;
}

void DialogWindow::EndDialog(int result) {
    result_ = result;
    if (modalLoop_ != nullptr)
        modalLoop_->exit(result);
    else
        hide();
}

void DialogWindow::SetModalHook(std::function<void(DialogWindow&)> hook) {
    ModalHook() = std::move(hook);
}

void DialogWindow::EndEveryModalRun() {
    // Raised first, so any modal run started after this returns kIdCancel at once.
    ModalRunsEndedFlag() = true;
    // Closes popups one at a time until none is active, such as a submenu over its menu.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // A snapshot list; own dialogs end through EndDialog, and other visible QDialogs such as
    // message boxes are rejected.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<DialogWindow*>(window); dialog != nullptr) {
            if (dialog->IsRunningModal())
                dialog->EndDialog(kIdCancel);
        } else if (auto* other = qobject_cast<QDialog*>(window);
                   other != nullptr && other->isVisible()) {
            other->reject();
        }
    }
}

bool DialogWindow::ModalRunsEnded() {
    return ModalRunsEndedFlag();
}

void DialogWindow::AllowModalRuns() {
    ModalRunsEndedFlag() = false;
}

void DialogWindow::showEvent(QShowEvent* event) {
    Initialise();
    QWidget::showEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // Closing from outside (the window manager) is a cancel; the dialog
    // decides itself whether it ends.
    event->ignore();
    OnCancel();
}

// ---- Messages and timers ----------------------------------------------------------

bool DialogWindow::event(QEvent* event) {
    if (event->type() == WindowMessageEvent::EventType()) {
        auto* message = static_cast<WindowMessageEvent*>(event);
        message->result = OnMessage(message->message(), message->wParam(), message->lParam());
        return true;
    }
    return QWidget::event(event);
}

LResult DialogWindow::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == kWmCommand) {
        // Only the low 16 bits of wParam are the id: 0x00010005 gives command 5.
        OnCommand(static_cast<int>(wParam & 0xFFFF));
    } else if (message == kWmNotify && lParam != 0) {
        // lParam holds the address of a NotifyHeader; zero is ignored.
        OnNotify(*reinterpret_cast<const NotifyHeader*>(lParam));
    }
    return 0;
}

void DialogWindow::SetTimer(int id, int milliseconds) {
    timers_.Set(this, id, milliseconds);
}

bool DialogWindow::KillTimer(int id) {
    return timers_.Kill(id);
}

bool DialogWindow::IsTimerRunning(int id) const {
    return timers_.IsRunning(id);
}

void DialogWindow::timerEvent(QTimerEvent* event) {
    // Timers started through timers_ map back to dialog ids; any other Qt timer goes to the base
    // class.
    if (std::optional<int> id = timers_.IdOf(event->timerId())) {
        OnTimer(*id);
        return;
    }
    QWidget::timerEvent(event);
}

// ---- Background and region ------------------------------------------------------------

void DialogWindow::PaintBackground(QPainter& painter) {
    painter.fillRect(rect(), palette().window());
}

void DialogWindow::InvalidateBackground() {
    background_ = QImage();
    update();
}

void DialogWindow::ComposeBackground() {
    // Starts transparent so parts PaintBackground leaves unpainted stay clear.
    background_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    background_.fill(Qt::transparent);
    {
        QPainter painter(&background_);
        PaintBackground(painter);
    }
    // The controls that blend over the background take their part of it now.
    for (QObject* child : children()) {
        if (auto* client = dynamic_cast<BackgroundClient*>(child))
            client->CaptureParentBackground(background_);
    }
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    // Composed on first paint and again after any resize or InvalidateBackground.
    if (background_.isNull() || background_.size() != size())
        ComposeBackground();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& area : event->region())
        painter.drawImage(area, background_, area);
}

void DialogWindow::SetRoundedRegion(const QRect& rect, int ellipseWidth, int ellipseHeight) {
    QPainterPath path;
    // Qt takes radii, hence half the ellipse: a 20x10 ellipse gives radii 10 and 5.
    path.addRoundedRect(QRectF(rect), ellipseWidth / 2.0, ellipseHeight / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// ---- Dragging ----------------------------------------------------------------------------

void DialogWindow::SetDragAreas(std::vector<QRect> areas) {
    dragAreas_ = std::move(areas);
}

void DialogWindow::mousePressEvent(QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    bool inArea = std::any_of(dragAreas_.begin(), dragAreas_.end(),
                              [point](const QRect& area) { return area.contains(point); });
    // Only a left press inside a drag area arms dragging; the start points are kept for the manual
    // fallback.
    if (event->button() == Qt::LeftButton && inArea) {
        dragArmed_ = true;
        dragPressGlobal_ = event->globalPosition().toPoint();
        dragWindowOrigin_ = window()->pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DialogWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArmed_ || event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The system moves the window where it can; elsewhere (no window
    // manager, offscreen tests) the window follows the pointer itself.
    QWindow* handle = window()->windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
        // The window manager now owns the drag.
        dragArmed_ = false;
        return;
    }
    // Pointer travel moves the window: origin (100,100), press (300,200), pointer (310,205) gives
    // (110,105).
    window()->move(dragWindowOrigin_ + event->globalPosition().toPoint() - dragPressGlobal_);
}

void DialogWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragArmed_ = false;
    QWidget::mouseReleaseEvent(event);
}

// ---- Keys ------------------------------------------------------------------------------------

void DialogWindow::SwallowKeys(std::set<int> keys) {
    swallowedKeys_ = std::move(keys);
}

bool DialogWindow::IsKeySwallowed(int key) const {
    // Walks up to the top-level window, so a key swallowed by an outer dialog is also swallowed in
    // its child dialogs.
    for (const QWidget* widget = this; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* dialog = qobject_cast<const DialogWindow*>(widget)) {
            if (dialog->swallowedKeys_.count(key) != 0)
                return true;
        }
        if (widget->isWindow())
            break;
    }
    return false;
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (IsKeySwallowed(key)) {
        event->accept();
        return;
    }
    // Only top-level dialogs without modifiers map Enter and Escape; child dialogs pass them up to
    // their parent.
    if (isWindow() && event->modifiers() == Qt::NoModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnOK();
            return;
        }
        if (key == Qt::Key_Escape) {
            OnCancel();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- Activation ----------------------------------------------------------------------------

void DialogWindow::BringToFront() {
    QWidget* top = window();
    // Clears only the minimized bit, keeping a maximized or full-screen state.
    if (top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    if (top->isHidden())
        top->show();
    top->raise();
    top->activateWindow();
    // A modal dialog over the window is raised last so it stays on top with focus.
    QWidget* popup = QApplication::activeModalWidget();
    if (popup != nullptr && popup != top && popup->isVisible()) {
        popup->raise();
        popup->activateWindow();
    }
}

void DialogWindow::AcceptActivationRequests(SingleInstanceGuard& guard) {
    connect(&guard, &SingleInstanceGuard::activationRequested, this, &DialogWindow::BringToFront);
}

}  // namespace ambrel

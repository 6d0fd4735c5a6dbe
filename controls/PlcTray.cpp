/*
 * Wraps a QSystemTrayIcon in a BCMenu-derived object that keeps a NotifyIconData record of the
 * owning window, icon id, callback message, icon and shortened tip. AddTrayIcon has to come first:
 * it fills the record and sets added_, which modifying, showing and forwarding clicks all require.
 * Each of the five icon operations stores its outcome in lastResult_. Activations are translated
 * into WM_* mouse values and sent to the record's window, while MakeDesktopMenu builds a separate
 * menu whose items post kWmCommand there and attaches it to the icon only when the desktop draws
 * tray menus itself.
 */
#include "PlcTray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>

#include "WindowMessage.h"

namespace ambrel {

CPlcTray::CPlcTray(QWidget* parent) : BCMenu(parent) {
    connect(&trayIcon_, &QSystemTrayIcon::activated, this, &CPlcTray::OnActivated);
}

CPlcTray::~CPlcTray() {
    // The context menu belongs to desktopMenu_, not to the icon, so the icon lets go of it before
    // it is hidden.
    trayIcon_.setContextMenu(nullptr);
    trayIcon_.hide();
}

QString CPlcTray::CutTip(const QString& tip) {
    if (tip.size() <= NotifyIconData::kTipLength)
        return tip;
    QString cut = tip.left(NotifyIconData::kTipLength);
    // Example: a 130-character tip is cut to 127; if character 127 is the first half of a
    // surrogate pair, it is dropped as well, leaving 126.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

uint32_t CPlcTray::MouseMessage(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONUP;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Context:
            return WM_RBUTTONUP;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONUP;
        // Unknown maps to 0, which OnActivated treats as nothing to send.
        case QSystemTrayIcon::Unknown:
            break;
    }
    return 0;
}

bool CPlcTray::AddTrayIcon(const QString& tip, QWidget* window, const QIcon& icon,
                           uint32_t iconId) {
    // The record is reset first so that fields from an earlier AddTrayIcon do not carry over.
    iconData_ = NotifyIconData();
    iconData_.window = window;
    iconData_.id = iconId;
    iconData_.flags =
        NotifyIconData::kFlagMessage | NotifyIconData::kFlagIcon | NotifyIconData::kFlagTip;
    iconData_.callbackMessage = WM_TRAY_NOTIFY;
    iconData_.icon = icon;
    iconData_.tip = CutTip(tip);

    trayIcon_.setIcon(iconData_.icon);
    trayIcon_.setToolTip(iconData_.tip);
    // added_ is set even when no tray exists, so a later ShowTrayIcon can succeed once one
    // appears.
    added_ = true;
    lastResult_ = ShowTrayIcon();
    return lastResult_;
}

bool CPlcTray::ModifyTrayIcon(const QString& tip, const QIcon& icon) {
    if (!added_)
        return lastResult_ = false;
    iconData_.tip = CutTip(tip);
    iconData_.icon = icon;
    trayIcon_.setIcon(icon);
    trayIcon_.setToolTip(iconData_.tip);
    // The new icon and tip are applied either way; the result only reports whether a tray exists
    // to show them.
    return lastResult_ = QSystemTrayIcon::isSystemTrayAvailable();
}

bool CPlcTray::ShowTrayIcon() {
    if (!added_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return lastResult_ = false;
    trayIcon_.show();
    return lastResult_ = true;
}

bool CPlcTray::HideTrayIcon() {
    trayIcon_.hide();
    return lastResult_ = added_;
}

bool CPlcTray::DeleteTrayIcon() {
    trayIcon_.hide();
    lastResult_ = added_;
    // After this, ModifyTrayIcon, ShowTrayIcon and clicks fail until AddTrayIcon is called again.
    added_ = false;
    return lastResult_;
}

void CPlcTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    const uint32_t mouse = MouseMessage(reason);
    // window is a QPointer, so a destroyed window reads as null here and the click is dropped.
    if (!added_ || mouse == 0 || !iconData_.window)
        return;
    SendWindowMessage(iconData_.window, iconData_.callbackMessage, iconData_.id,
                      static_cast<LParam>(mouse));
}

QPoint CPlcTray::MenuPosition() const {
    const QRect icon = trayIcon_.geometry();
    // Some desktops report no geometry for the icon, which gives an invalid or empty rectangle.
    if (icon.isValid() && !icon.isEmpty())
        return icon.center();
    return QCursor::pos();
}

bool CPlcTray::DesktopDrawsMenus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus, no watcher service, or the property false or unreadable, the answer is
    // false.
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

QMenu* CPlcTray::MakeDesktopMenu(const std::vector<std::pair<int, QString>>& items) {
    // The icon is detached from the old menu before the unique_ptr replaces and deletes it.
    trayIcon_.setContextMenu(nullptr);
    desktopMenu_ = std::make_unique<QMenu>();
    for (const auto& [command, text] : items) {
        if (command == 0) {
            desktopMenu_->addSeparator();
            continue;
        }
        // Posted: the desktop's menu has closed before the command runs.
        connect(desktopMenu_->addAction(text), &QAction::triggered, this,
                [this, command = command] {
                    if (iconData_.window)
                        PostWindowMessage(iconData_.window, kWmCommand,
                                          static_cast<WParam>(command), 0);
                });
    }
    if (DesktopDrawsMenus())
        trayIcon_.setContextMenu(desktopMenu_.get());
    return desktopMenu_.get();
}

}  // namespace ambrel

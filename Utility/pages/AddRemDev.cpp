/*
 * Runs the dialog that joins a device, either a new one (setKeyByPassword is 1 when the dialog
 * opens) or a listed row, for which an empty password means a rename only. OnInitDialog builds the
 * input form. JoinDevice checks the name and password, scans for the local device and hands the
 * join to a worker thread through StartJoin. The worker's WM_ADD_DEVICE_DONE report reaches
 * OnJoinDone, which records the outcome and shows the success or failure form. ShowDialogState
 * switches among the input, working and outcome forms, and State() decides what OK and Enter do.
 */
#include "AddRemDev.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>
#include <string>

#include "AnsiText.h"
#include "AppSettings.h"
#include "CodePage.h"
#include "DeviceModel.h"
#include "Discovery.h"
#include "Fonts.h"
#include "ImageCache.h"
#include "Layout.h"
#include "ModalDialogs.h"
#include "OrvikButton.h"
#include "OrvikPicture.h"
#include "OrvikStatic.h"
#include "PlcMsgBox.h"
#include "RememberedDevices.h"
#include "ResourceIds.h"
#include "UiState.h"
#include "UiString.h"
#include "WorkerRoutines.h"

namespace ambrel {
namespace {

// Labels and their layout.
constexpr int kNameLabel = 1030;
constexpr int kPasswordLabel = 1029;
constexpr int kTextNameLabel = 3000;
constexpr int kTextPasswordLabel = 3001;
constexpr int kRectNameLabel = 3100;
constexpr int kRectPasswordLabel = 3101;
constexpr int kRectStatus = 3105;
constexpr int kRectNameEdit = 3106;
constexpr int kRectPasswordEdit = 3107;
constexpr int kRectAnimation = 3108;
constexpr int kLabelFont = 1006;
constexpr int kLabelPointSize = 1031;

// Status texts: input, then working, success and failure by mode.
constexpr int kTextInput = 3002;
constexpr int kTextWorkingListed = 3003;
constexpr int kTextWorkingNew = 3004;
constexpr int kTextSucceededListed = 3005;
constexpr int kTextSucceededNew = 3006;
constexpr int kTextFailedListed = 3007;
constexpr int kTextFailedNew = 3008;

// Messages.
constexpr int kTextBadPassword = 3009;
constexpr int kTextNameTooLong = 3010;
constexpr int kTextDuplicateName = 153;

constexpr int kNameBytes = 24;      // name field, terminator included
constexpr int kPasswordChars = 19;  // "XXXX-XXXX-XXXX-XXXX"

// The working form's status line and the outcome forms' text.
constexpr QRect kWorkingStatus(60, 120, 400, 24);
constexpr int kResultTextLeft = 85;
constexpr int kResultTextCentre = 93;

// The language number that selects the code page for every ANSI conversion in this dialog.
uint16_t Language() {
    return TheAppSettings().LanguageNumber();
}

}  // namespace

CAddRemDev::CAddRemDev(QObject* networkPage, const DeviceRecord* record, int row, QWidget* parent)
    : CWorkerDialog(res::kDialogAddDevice, res::kPngAddDeviceBackground, parent),
      networkPage_(networkPage),
      row_(row) {
    // Without a record, the dialog starts with empty fields and hasRecord_ stays false.
    if (record != nullptr) {
        record_ = *record;
        hasRecord_ = true;
    }
}

CAddRemDev::~CAddRemDev() = default;

bool CAddRemDev::IsDevicePasswordForm(const QString& password) {
    // Accepts exactly 19 characters, with hyphens at 4, 9 and 14 and ASCII letters of either case
    // elsewhere: "ABCD-efgh-IJKL-mnop" passes, while a digit anywhere or a hyphen out of place
    // fails.
    if (password.size() != kPasswordChars)
        return false;
    for (int i = 0; i < kPasswordChars; ++i) {
        const char16_t c = password.at(i).unicode();
        const bool hyphenPlace = i == 4 || i == 9 || i == 14;
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (hyphenPlace ? c != u'-' : !letter)
            return false;
    }
    return true;
}

QRect CAddRemDev::PlaceResultText(int width, int h) {
    // For a text height h of 24, top is 93 - 12 = 81 and bottom is 48 - 12 + 77 = 113, so the box
    // is 32 high; the max keeps it at least h high.
    const int top = kResultTextCentre - h / 2;
    const int bottom = 2 * h - h / 2 + 77;
    return QRect(kResultTextLeft, top, width, std::max(bottom - top, h));
}

// ---- Initialisation ----------------------------------------------------------------

void CAddRemDev::OnInitDialog() {
    // The mode is read once here; StartJoin later rewrites setKeyByPassword, but newDeviceMode_
    // keeps this value for the dialog's life.
    newDeviceMode_ = TheDeviceModel().setKeyByPassword == 1;

    auto* animation = Attach<COrvikPicture>(kAnimation);
    animation->LoadGifResource(res::kGifBusy);
    MoveToLayout(animation, kRectAnimation);
    // Hidden until the working form shows it.
    animation->hide();

    const LogFont labelFont = MakeLogFont(kLabelFont);
    const int points = ReadLayoutInt(kLabelPointSize);
    // Each entry is a control id, a text id and a layout rect id; the status line starts with the
    // input prompt.
    const std::tuple<int, int, int> labels[] = {
        {kNameLabel, kTextNameLabel, kRectNameLabel},
        {kPasswordLabel, kTextPasswordLabel, kRectPasswordLabel},
        {kStatusText, kTextInput, kRectStatus}};
    for (const auto& [id, textId, rectId] : labels) {
        auto* label = Attach<COrvikStatic>(id);
        label->SetLogFont(labelFont);
        label->SetPointSize(points);
        label->SetCaption(LoadUiString(textId));
        MoveToLayout(label, rectId);
    }

    auto* nameEdit = Control<QLineEdit>(kNameEdit);
    auto* passwordEdit = Control<QLineEdit>(kPasswordEdit);
    if (nameEdit != nullptr)
        MoveToLayout(nameEdit, kRectNameEdit);
    if (passwordEdit != nullptr) {
        MoveToLayout(passwordEdit, kRectPasswordEdit);
        // Capped at the 19 characters of the password form, so longer input cannot be typed.
        passwordEdit->setMaxLength(kPasswordChars);
    }

    AttachButtons(*this, res::kAddDeviceButtons);

    // From here on, OK and Enter start a join until the state changes.
    ShowDialogState(kInput);

    ShapeAsModalDialog(*this, res::kPngAddDeviceBackground);

    // Only listed mode prefills, from the copied record; a text that fails to convert leaves its
    // field empty.
    if (!newDeviceMode_ && hasRecord_) {
        const std::string_view name(record_.name.data(), record_.name.size());
        if (nameEdit != nullptr) {
            if (auto text = FromAnsiBuffer(name, Language()))
                nameEdit->setText(QString::fromStdU16String(*text));
        }
        // The password field has no terminator of its own: all 19 bytes count.
        const std::string_view password = FieldText(record_.password);
        if (passwordEdit != nullptr && !password.empty()) {
            if (auto text = FromAnsi(password, Language()))
                passwordEdit->setText(QString::fromStdU16String(*text));
        }
    }
}

// ---- Commands and closing ------------------------------------------------------------

void CAddRemDev::OnCommand(int id) {
    switch (id) {
        case kOkButton:
            // OK does nothing outside the input form.
            if (State() == kInput)
                JoinDevice();
            break;
        case kCancelButton:
        case kCloseButton:
            Close();
            break;
        default:
            break;
    }
}

void CAddRemDev::OnOK() {
    // Enter: OK in the input form, close in the outcome forms.
    if (State() == kInput)
        JoinDevice();
    else
        Close();
}

void CAddRemDev::OnCancel() {
    // Escape or the window manager's close.
    Close();
}

void CAddRemDev::Close() {
    // The worker reports to this dialog: it stays open until the report has
    // been handled.
    if (IsWorkerRunning())
        return;
    // Reached in any state once no worker runs, including after a successful join, and always ends
    // with kIdCancel.
    DeviceDialogOpen() = 0;
    EndDialog(kIdCancel);
}

// ---- The join ---------------------------------------------------------------------------

void CAddRemDev::JoinDevice() {
    DeviceModel& model = TheDeviceModel();
    // Recorded first so that OnJoinDone marks the passwordOk of this same row.
    model.selectedDevice = row_;
    if (auto* edit = Control<QLineEdit>(kNameEdit))
        name_ = edit->text();
    if (auto* edit = Control<QLineEdit>(kPasswordEdit))
        password_ = edit->text();

    // Encoded in the current code page within 24 bytes, terminator included; a name that does not
    // fit is refused before anything else is checked.
    const std::optional<std::string> ansiName =
        ToAnsiBuffer(name_.toStdU16String(), kNameBytes, Language());
    if (!ansiName) {
        ShowMessage(kTextNameTooLong, kMsgIconError, this);
        return;
    }
    TextField<kNameBytes> nameField{};
    SetFieldText(nameField, *ansiName);
    // Compares the encoded field with every other row's name, skipping the dialog's own row so
    // that keeping a name is not a duplicate.
    for (int i = 0; i < model.deviceList.count; ++i) {
        if (i != row_ && model.deviceList.records[i].name == nameField) {
            ShowMessage(kTextDuplicateName, kMsgIconError, this);
            return;
        }
    }

    // An empty password is refused only in new-device mode; in listed mode it means a rename. A
    // non-empty password must have the password form.
    if (password_.isEmpty() ? newDeviceMode_ : !IsDevicePasswordForm(password_)) {
        ShowMessage(kTextBadPassword, kMsgIconError, this);
        return;
    }
    // The form allows ASCII letters and hyphens only, which every code page has.
    const std::string ansiPassword = ToAnsi(password_.toStdU16String(), Language()).value_or("");

    {
        auto lock = LockDeviceOperations();
        // The scan runs under the device-operation lock; without a local device, nothing is
        // changed or started.
        model.localFound = ScanForLocalDevice() ? 1 : 0;
    }
    if (model.localFound == 0) {
        ShowMessage(res::kTextNoLocalDevice, kMsgIconError, this);
        return;
    }

    if (newDeviceMode_) {
        SetFieldText(model.keyRequest.name, *ansiName);
        SetFieldText(model.keyRequest.password, ansiPassword);
        ShowDialogState(kWorking);
        // Cleared so that OnJoinDone can tell whether the worker filled in the joined device's
        // address.
        model.addedDeviceMac = MacAddress{};
        StartJoin(true);
        return;
    }

    const bool listed = row_ >= 0 && row_ < model.deviceList.count;
    // The row's name and password are written before the join runs, and nothing shown here reverts
    // them if the join fails.
    if (listed) {
        DeviceRecord& entry = model.deviceList.records[row_];
        entry.name = nameField;
        SetFieldText(entry.password, ansiPassword);
    }
    if (!password_.isEmpty())
        ShowDialogState(kWorking);
    // Called for renames as well; kNotRemembered here means the table had no room.
    rememberedIndex_ =
        RememberListedDevice(record_.mac, name_.toStdU16String(), password_.toStdU16String());
    // A rename ends the dialog at once with kIdOk after the network page is told to refresh; the
    // full-table note appears only for a device with a nonzero address.
    if (password_.isEmpty()) {
        // A rename only.
        DeviceDialogOpen() = 0;
        SendWindowMessage(networkPage_, WM_REFRESH_DEVICES);
        if (rememberedIndex_ == kNotRemembered && !IsZeroMac(record_.mac))
            ShowMessage(res::kTextRememberedTableFull, kMsgOk, this);
        EndDialog(kIdOk);
        return;
    }
    StartJoin(false);
}

void CAddRemDev::StartJoin(bool newDevice) {
    DeviceModel& model = TheDeviceModel();
    // Both flags are set on the model before the worker starts, and joinRunning_ lets OnMessage
    // accept its report.
    model.setKeyLocal = 0;
    model.setKeyByPassword = newDevice ? 1 : 0;
    joinRunning_ = true;
    StartWorkerThread(newDevice ? JoinNewDeviceThread : JoinListedDeviceThread);
}

LResult CAddRemDev::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_ADD_DEVICE_DONE) {
        // A report that arrives while no join is running is dropped; a wParam of kReportSuccess
        // means success, and anything else means failure.
        if (joinRunning_)
            OnJoinDone(wParam == kReportSuccess);
        return 0;
    }
    return DialogWindow::OnMessage(message, wParam, lParam);
}

void CAddRemDev::OnJoinDone(bool succeeded) {
    DeviceModel& model = TheDeviceModel();
    const int selected = model.selectedDevice;
    // In new-device mode the selected row may be outside the list, and then no passwordOk is set.
    if (selected >= 0 && selected < model.deviceList.count)
        model.deviceList.records[selected].passwordOk = succeeded ? 1 : 0;
    ShowDialogState(succeeded ? kSucceeded : kFailed);

    bool notKept = false;
    if (!newDeviceMode_) {
        // The result is stored even when nothing was remembered; the warning comes only after a
        // success for a device with a nonzero address.
        SetRememberedResult(rememberedIndex_, succeeded);
        notKept = succeeded && rememberedIndex_ == kNotRemembered && !IsZeroMac(record_.mac);
    } else if (succeeded) {
        // A new device is remembered only after success, under the address the worker supplied; a
        // still-zero address suppresses the full-table warning.
        const int index = RememberJoinedDevice(model.addedDeviceMac, name_.toStdU16String(),
                                               password_.toStdU16String());
        notKept = index == kNotRemembered && model.addedDeviceMac != MacAddress{};
    }

    // Cleared before the refresh, so later reports are ignored and Close works again; the dialog
    // stays on the outcome form until it is closed.
    joinRunning_ = false;
    DeviceDialogOpen() = 0;
    SendWindowMessage(networkPage_, WM_REFRESH_DEVICES);
    if (notKept)
        ShowMessage(res::kTextRememberedTableFull, kMsgOk, this);
}

// ---- The forms ------------------------------------------------------------------------------

void CAddRemDev::ShowDialogState(int state) {
    // The state is set first, since OnCommand and OnOK decide by State().
    SetState(state);
    auto* ok = Control<COrvikButton>(kOkButton);
    auto* cancel = Control<COrvikButton>(kCancelButton);
    auto* close = Control<COrvikButton>(kCloseButton);
    auto* status = Control<COrvikStatic>(kStatusText);
    auto* animation = Control<COrvikPicture>(kAnimation);
    const int inputControls[] = {kNameLabel, kPasswordLabel, kNameEdit, kPasswordEdit};
    auto stopAnimation = [animation]() {
        if (animation != nullptr) {
            animation->Stop();
            animation->hide();
        }
    };

    switch (state) {
        case kInput:
            SetControlsVisible(inputControls, true);
            SetButton(ok, true, true);
            SetButton(cancel, true, true);
            SetButton(close, false, false);
            stopAnimation();
            break;
        case kWorking:
            SetButton(ok, true, false);
            SetButton(cancel, true, false);
            SetButton(close, false, false);
            SetControlsVisible(inputControls, false);
            // The status line moves to the fixed working position and shows the text for the
            // current mode.
            if (status != nullptr) {
                status->SetCaption(
                    LoadUiString(newDeviceMode_ ? kTextWorkingNew : kTextWorkingListed));
                status->setGeometry(kWorkingStatus);
            }
            if (animation != nullptr) {
                animation->show();
                animation->Draw();
            }
            break;
        // Every state other than input and working is shown as an outcome, and any state but
        // kSucceeded reads as a failure.
        default: {
            const bool succeeded = state == kSucceeded;
            SetButton(ok, false, false);
            SetButton(cancel, false, false);
            SetButton(close, true, true);
            SetControlsVisible(inputControls, false);
            stopAnimation();
            // Picks one of four texts by mode and outcome; for example, a listed device whose join
            // failed gets kTextFailedListed.
            const int textId = newDeviceMode_
                                   ? (succeeded ? kTextSucceededNew : kTextFailedNew)
                                   : (succeeded ? kTextSucceededListed : kTextFailedListed);
            // PlaceResultText is passed in to place the outcome text from its width and height.
            ShowOutcomeForm(succeeded, close, status, textId, PlaceResultText);
            break;
        }
    }
}

}  // namespace ambrel

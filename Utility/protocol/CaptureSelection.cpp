/*
 * Decides once per process whether raw frames come from libpcap directly or from the raw-frame
 * helper, and installs the chosen backend wrapped in AdapterRuleBackend together with
 * CheckCaptureAccess. ChooseFrameSource takes AMBREL_FRAMES when it says direct or helper,
 * otherwise the effective capabilities of this process. SystemCaptureBackend keeps its first
 * choice in a function-local static, so later changes to the environment have no effect.
 * CheckCaptureAccess turns a libpcap permission failure, or a helper that cannot be started or was
 * refused a device, into a message and exit code for the user.
 */
#include "CaptureSelection.h"

#include <linux/limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "AdapterRule.h"
#include "HelperBackend.h"
#include "PcapBackend.h"

namespace ambrel {

namespace {

// Bit position of CAP_NET_RAW in the capability masks.
constexpr int kCapNetRaw = 13;

// CAP_NET_RAW in the effective set, from /proc/self/status.
bool MayOpenCaptureDevices() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("CapEff:"))
            continue;
        try {
            // The mask after "CapEff:" is hexadecimal and stoull skips the leading blanks.
            // Example: CapEff: 0000000000002000 has bit 13 set, so the result is true.
            const unsigned long long effective = std::stoull(line.substr(7), nullptr, 16);
            return (effective >> kCapNetRaw) & 1U;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Only reached when the status file has no CapEff line or cannot be read.
    return geteuid() == 0;
}

HelperCaptureBackend& TheHelperBackend() {
    // The helper path is fixed on first use; later changes to AMBREL_FRAMES_HELPER are not seen.
    static HelperCaptureBackend backend(FramesHelperPath());
    return backend;
}

std::string NotAllowedText(const std::string& path) {
    return "raw frames are sent by " + path +
           ", which only members of the group powerline may run: "
           "sudo usermod -aG powerline $USER, then log in again";
}

}  // namespace

FrameSource ChooseFrameSource() {
    const char* forced = std::getenv("AMBREL_FRAMES");
    // Any other value falls through to the automatic choice.
    if (forced != nullptr && std::string_view(forced) == "direct")
        return FrameSource::Direct;
    if (forced != nullptr && std::string_view(forced) == "helper")
        return FrameSource::Helper;
    return MayOpenCaptureDevices() ? FrameSource::Direct : FrameSource::Helper;
}

std::string FramesHelperPath() {
    const char* named = std::getenv("AMBREL_FRAMES_HELPER");
    // An empty value counts as unset.
    if (named != nullptr && *named != '\0')
        return named;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / "ambrel-frames";
        // A failed existence check counts as not found, so the installed helper is used.
        if (std::filesystem::exists(beside, error))
            return beside.string();
    }
    return AMBREL_FRAMES_HELPER_PATH;
}

CaptureBackend& SystemCaptureBackend() {
    static const FrameSource source = ChooseFrameSource();
    if (source == FrameSource::Direct)
        return PcapCaptureBackend();
    return TheHelperBackend();
}

void UseSystemCaptureBackend() {
    // The adapters that can carry powerline frames, or the ones named.
    static AdapterRuleBackend usable(SystemCaptureBackend(), InterfacesFromEnvironment());
    SetCaptureBackend(&usable);
    SetCaptureAccessCheck(&CheckCaptureAccess);
}

std::optional<CaptureAccessProblem> CheckCaptureAccess() {
    // Compares addresses to learn which source was chosen, since both are single per-process
    // objects.
    if (&SystemCaptureBackend() == &PcapCaptureBackend()) {
        if (!PcapPermissionDenied())
            return std::nullopt;
        return CaptureAccessProblem{
            CaptureAccessProblem::Kind::NoPermission,
            "no permission to send raw frames: this program opens capture devices itself "
            "(AMBREL_FRAMES=direct) but has no CAP_NET_RAW; leave AMBREL_FRAMES unset to use "
            "the raw-frame helper",
            kExitNoPermission, ""};
    }
    HelperCaptureBackend& helper = TheHelperBackend();
    const std::string& path = helper.HelperPath();
    // Connect starts the helper when it does not run, so this check can launch the process.
    if (!helper.Connect()) {
        using Kind = CaptureAccessProblem::Kind;
        switch (helper.Problem()) {
            case HelperProblem::NotAllowed:
                return CaptureAccessProblem{Kind::NotAllowed, NotAllowedText(path),
                                            kExitNoPermission, path};
            case HelperProblem::Missing:
                return CaptureAccessProblem{Kind::HelperUnavailable,
                                            "raw frames are sent by " + path +
                                                ", which is not installed: reinstall the "
                                                "ambrel package",
                                            kExitNoHelper, path};
            default:
                return CaptureAccessProblem{Kind::HelperUnavailable,
                                            "raw frames are sent by " + path +
                                                ", which does not work (" + helper.ProblemDetail() +
                                                "): reinstall the ambrel package",
                                            kExitNoHelper, path};
        }
    }
    // Reflects only the most recent Open through the helper, so it says nothing until a device
    // open was tried.
    if (helper.HelperLacksPermission()) {
        return CaptureAccessProblem{
            CaptureAccessProblem::Kind::NoPermission,
            "raw frames are sent by " + path +
                ", which was refused the capture devices: it lacks its capability "
                "(sudo setcap cap_net_raw+ep " +
                path + ", or reinstall the ambrel package)",
            kExitNoPermission, path};
    }
    return std::nullopt;
}

}  // namespace ambrel

/*
 * Reports which network the local device's parameter block puts it in, names these classes for
 * output, and prints the default-network warning.
 */
#include "NetworkCheck.h"

#include "DeviceModel.h"
#include "KeyDerivation.h"

namespace ambrel {

std::optional<NetworkKeyClass> CheckLocalNetwork(const std::string& name) {
    DeviceModel& model = TheDeviceModel();
    if (!ReadParameterBlock(model.localDevice.mac))
        return std::nullopt;
    // The name is put into the model's local device only after the block is read and before
    // classifying, because ClassifyNetworkKey takes no argument.
    SetFieldText(model.localDevice.networkName, name);
    return ClassifyNetworkKey();
}

std::string_view NetworkClassName(NetworkKeyClass kind) {
    switch (kind) {
        case NetworkKeyClass::DefaultNetwork:
            return "default";
        case NetworkKeyClass::NamedNetwork:
            return "named";
        case NetworkKeyClass::OtherNetwork:
            break;
    }
    return "other";
}

void PrintOpenNetworkWarning(std::ostream& out) {
    out << "warning: the local device is on the default network (the key of \"HomePlugAV\"), "
           "which any adapter within reach of the wiring can join; move it into a network of "
           "your own with: ambrel-cli set-network NAME\n";
}

}  // namespace ambrel

#include "platform/hidapi/hidraw_loader.h"

#include <dlfcn.h>

#include <vector>

namespace korvan {

namespace {

// Stands in for the back end when its module is missing: no HID interface can be listed or opened,
// so the tool says that the gateway is not connected, and everything that needs no gateway works.
class UnavailableEnumerator final : public HidEnumerator {
  public:
    std::optional<std::vector<HidInterfaceInfo>> Enumerate() override { return std::nullopt; }
    HidOpenResult Open(const std::string& /*path*/) override {
        HidOpenResult result;
        result.error = HidOpenError::kFailed;
        return result;
    }
};

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

HidrawBackEnd LoadHidrawBackEnd(const std::string& executablePath) {
    const std::string folder = FolderOf(executablePath);
    const std::vector<std::string> candidates = {folder + "/" + kHidrawModuleName,
                                                 folder + "/../lib/korvan/" + kHidrawModuleName};
    std::string errors;
    for (const std::string& path : candidates) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            errors += (errors.empty() ? "" : "; ") + std::string(why != nullptr ? why : path);
            continue;
        }
        using Factory = HidEnumerator* (*)();
        auto factory = reinterpret_cast<Factory>(dlsym(module, kHidrawFactoryName));
        if (factory == nullptr) {
            errors += (errors.empty() ? "" : "; ") + path + " has no " + kHidrawFactoryName;
            continue;
        }
        return HidrawBackEnd{std::unique_ptr<HidEnumerator>(factory()), {}};
    }
    return HidrawBackEnd{std::make_unique<UnavailableEnumerator>(),
                         "cannot load the USB back end " + std::string(kHidrawModuleName) + ": " + errors};
}

}  // namespace korvan

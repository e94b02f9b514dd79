// The hidraw back end as a module of its own (korvan-hidraw.so), which the tool loads only when it
// talks to a real gateway: started over the simulated gateway it loads neither this module nor the
// hidapi and udev libraries it needs. Only the factory is visible outside the module.

#include "platform/hidapi/hidapi_enumerator.h"
#include "platform/hidapi/hidraw_loader.h"

extern "C" __attribute__((visibility("default"))) korvan::HidEnumerator* korvan_make_hidraw_enumerator() {
    return korvan::MakeHidapiEnumerator().release();
}

// Every include below reaches into the user interface; the layer check's own test expects each of
// them to be reported when ui is forbidden.
#include "ui/main_window.h"
#include <ui/pages/page.h>
#include "../ui/messages.h"
#  include "ui/lang/catalogue.h"

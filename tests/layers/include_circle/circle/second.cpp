// ...and second's source needs first.
#include "circle/first.h"

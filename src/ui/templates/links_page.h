#pragma once

// Control ids and layout of page 6 (links, dialog 113): for the input chosen in the record list,
// three actions when it closes and three when it opens, each an output, a function and a time.

#include "ui/templates/template_types.h"

namespace korvan {

namespace links_page {
inline constexpr int kClosingGroup = 1014;
inline constexpr int kOpeningGroup = 1015;
// Actions 1, 2, 3 of each group.
inline constexpr int kCloseTarget[3] = {1031, 1034, 1036};
inline constexpr int kCloseFunction[3] = {1033, 1035, 1037};
inline constexpr int kCloseTime[3] = {1001, 1002, 1003};
inline constexpr int kOpenTarget[3] = {1038, 1040, 1042};
inline constexpr int kOpenFunction[3] = {1039, 1041, 1043};
inline constexpr int kOpenTime[3] = {1004, 1005, 1006};
}  // namespace links_page

const DialogTemplate& LinksPageTemplate();

}  // namespace korvan

#pragma once

// Operations that keep several sections of the image consistent with each other.

#include <cstddef>

#include "model/config_image.h"

namespace korvan {

// RF input k (0..9) marked NC (set) or NO (clear) in all three zones.
void SetZoneNcBits(ConfigImage& image, int k);
void ClearZoneNcBits(ConfigImage& image, int k);
// Applies the NO/NC rule to RF input k after its sensor type changed: key fobs and the two TQM
// types are NO in every zone, every other type NC. Reads the new type from the image.
void ApplySensorTypeNcRule(ConfigImage& image, int k);

// ARM/DISARM key fobs are never members of a zone or covered by a status report.
void DetachArmKeyFobs(ConfigImage& image);

// Whether the input of InputSet bit `bit` (0..13) belongs to any of the three zones.
bool IsZoneMember(const ConfigImage& image, int bit);

// Members of zone z have no reaction of their own: zeroes reactTo, action and targets of each.
void ClearMemberReactions(ConfigImage& image, int z);

// A zero alarm pause becomes 5 minutes and a zero alarm length 1 second.
void NormalizeZoneRecord(ConfigImage& image, int z);

}  // namespace korvan

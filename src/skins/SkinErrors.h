/*
 * Gives the skinned controls two exception types, which inherit Exception's constructors and are
 * caught by a handler for Exception, and the message texts as shared constants.
 */
#pragma once
// Errors and fixed texts of the skinned controls.
#include "base/Exceptions.h"

class EInvalidGraphic : public Exception {
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

inline constexpr const char *SInvalidGraphic = "Bitmap image is not valid";
inline constexpr const char *SImageCanvasNeedsBitmap = "Can only modify an image if it contains a bitmap";
inline constexpr const char *SDropOnForm = "Please Drop on a Form";
inline constexpr const char *SSkinFilesDamaged = "Skin files demaged!";

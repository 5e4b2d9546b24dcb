#pragma once
// The preview window's field numbers, by the name the procedure uses; the numbers are made from
// its definition by the build (resources/definitions/zavod009.json).

#include "fields/zavod009.h"

namespace PreviewFields = fields::zavod009::PRINTPREVIEW_PREVIEWWINDOW;

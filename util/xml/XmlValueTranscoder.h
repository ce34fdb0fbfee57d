#pragma once

// Moved to the internals; this forward goes once every user includes the new place.
#include "util/xml/detail/XmlValueTranscoder.h"

#pragma once

#include <QString>

// The terms of use shown by the terms window, lines ended by CR LF.
QString termsOfUse();

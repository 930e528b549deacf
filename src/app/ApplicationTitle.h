#pragma once

#include <QString>

// The application title: the product name, a hyphen and the vendor's web host. It captions
// the program's plain message boxes.
QString ApplicationTitle();

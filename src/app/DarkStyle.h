#pragma once

class QApplication;

// The Fusion style with the program's dark palette (window colour 0x2F1A19, white text).
void ApplyDarkStyle(QApplication& App);

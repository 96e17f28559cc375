#pragma once

class QDialog;

// Shows a dialog without blocking other windows and returns once the user has closed it.
void WaitForDialog(QDialog& dialog);

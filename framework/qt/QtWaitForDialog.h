#pragma once

class QDialog;

// Shows a dialog with the modality it was given and returns once the user has closed it.
void WaitForDialog(QDialog& dialog);

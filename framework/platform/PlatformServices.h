#pragma once

class CFilePicker;
class CHelpEngine;
class CMessageBoxPresenter;

// The services that the framework asks of the platform besides its windows: the Open-file dialog,
// message boxes and help. Each backend supplies its own set; a test puts its fakes in their place.
struct CPlatformServices {
    CFilePicker* filePicker = nullptr;
    CMessageBoxPresenter* messageBox = nullptr;
    CHelpEngine* helpEngine = nullptr;
};

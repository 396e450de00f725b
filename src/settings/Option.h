#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace quvel::settings {

// The mouse binding text of each command.
struct TMouseSettings {
    QString NextImage, PrevImage, FullScreen, Close, Delete, Execute, ZoomIn, ZoomOut, ToggleThumb,
        ToggleTree, MoveDir1, MoveDir2, MoveDir3;
};

// The key binding text of each command.
struct TKeySettings {
    QString NextImage, PrevImage, FullScreen, Close, Delete, Execute, ShowActSize, ShowWinSize,
        SetWallPaper, Refresh, ZoomIn, ZoomOut, MoveDir1, MoveDir2, MoveDir3;
};

// Normal (restored) rectangle of the main window and whether it is maximized.
struct WindowPlacement {
    QRect normal;
    bool maximized = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The settings file could not be read or written. what() is the complete Japanese text of the
// error box, with the file's path and the system's description of the failure.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's one settings object. Fields are named after their keys in "Quvel.ini" and are
// read and written directly by the rest of the program; only Load and Save touch the file.
class TOption {
public:
    explicit TOption(QString fileName) : FileName(std::move(fileName)) {}

    // Reads every section except "Window"; a missing or unreadable file gives the defaults.
    void Load();
    // Writes every field except the placement. Throws SettingsError.
    void Save() const;
    // The stored placement; missing keys take their value from current.
    WindowPlacement LoadWindowPlacement(const WindowPlacement& current) const;
    // Writes the "Window" section. Throws SettingsError.
    void SaveWindowPlacement(const WindowPlacement& placement) const;

    QString FolderHistory;
    TMouseSettings MouseSettings;
    TKeySettings KeySettings;
    bool LoopList = false;
    bool ShowNextFolder = false;
    bool ConfirmDelete = false;
    bool ConfirmMove = false;
    bool EnlargePicture = false;
    bool ResetZoom = false;
    bool NoCursorInFullScreen = false;
    std::int32_t Buffer = 0;
    std::uint32_t BackColor = 0;  // red in the low byte, then green, then blue
    QString ExeFile;
    bool ExitAfterExecute = false;
    bool OpenLastFile = false;
    bool OpenLastFolder = false;
    QString StartFolder;
    QString LastFile;
    bool HistoryEnabled = false;
    std::int32_t HistoryCount = 0;
    bool MultiProcess = false;
    QString CaptionFormat;
    std::int32_t MoveMethod = 0;
    std::int32_t ShrinkMode = 0;
    QString Dir1, Dir2, Dir3;
    QString Jpeg, Png, Bmp, Gif, Tiff, Psd, Ico;
    QString FileName;
};

}  // namespace quvel::settings

namespace quvel::settings {
// "MultiProcess" of "Option", read straight from the file before any window exists; an
// unreadable file gives the default, true.
bool ReadMultiProcess(const QString& iniPath);
}  // namespace quvel::settings

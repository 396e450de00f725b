/*
 * Reads and writes the settings object through an INI file. Load and Save share one list,
 * VisitKeys, which pairs each section and key with a field and its default. Loader turns the
 * stored text back into a field, and Saver turns a field into text; in both, the overload is
 * picked by the field's type. The keys of the "Window" section stay out of that list and have
 * their own pair of methods. Each write starts from the file as read, so the visited keys are
 * written back together with what the file already held.
 */
#include "settings/Option.h"

#include "settings/IniFile.h"

namespace quvel::settings {

namespace {

// Section names. Each lookup is section plus key, so a key name such as NextImage can appear under
// both the mouse section and the key section without clashing.
constexpr const char16_t* kMouse = u"MouseSettings";
constexpr const char16_t* kKey = u"KeySettings";
constexpr const char16_t* kOption = u"Option";
constexpr const char16_t* kMoveDir = u"MoveDir";
constexpr const char16_t* kOldAssociation = u"OldAssociation";
constexpr const char16_t* kGeneral = u"General";
// Used only by the placement methods and never by VisitKeys, so Load and Save leave this section
// alone.
constexpr const char16_t* kWindow = u"Window";

// Every key of the file except "Window", in the order a new file receives them, with its field
// and default. Load and Save both walk this one list.
template <class Self, class Visitor>
void VisitKeys(Self& o, Visitor&& v) {
    // Self lets one walk take a mutable TOption for Load and a const one for Save. Each default
    // must have exactly its field's type: a plain 0 passed beside a std::uint32_t field could make
    // the call to Saver ambiguous between its number overloads.
    auto& m = o.MouseSettings;
    v(kMouse, u"NextImage", m.NextImage, u"ホイール↓");
    v(kMouse, u"PrevImage", m.PrevImage, u"ホイール↑");
    v(kMouse, u"Delete", m.Delete, u"右ダブルクリック");
    v(kMouse, u"Close", m.Close, u"");
    v(kMouse, u"FullScreen", m.FullScreen, u"ホイールクリック");
    v(kMouse, u"Execute", m.Execute, u"");
    v(kMouse, u"ZoomIn", m.ZoomIn, u"");
    v(kMouse, u"ZoomOut", m.ZoomOut, u"");
    v(kMouse, u"ToggleThumb", m.ToggleThumb, u"");
    v(kMouse, u"ToggleTree", m.ToggleTree, u"");
    v(kMouse, u"MoveDir1", m.MoveDir1, u"");
    v(kMouse, u"MoveDir2", m.MoveDir2, u"");
    v(kMouse, u"MoveDir3", m.MoveDir3, u"");

    auto& k = o.KeySettings;
    v(kKey, u"NextImage", k.NextImage, u"Down");
    v(kKey, u"PrevImage", k.PrevImage, u"Up");
    v(kKey, u"Delete", k.Delete, u"Del");
    v(kKey, u"Close", k.Close, u"");
    v(kKey, u"FullScreen", k.FullScreen, u"F");
    v(kKey, u"Execute", k.Execute, u"");
    v(kKey, u"SetWallPaper", k.SetWallPaper, u"");
    v(kKey, u"ShowActSize", k.ShowActSize, u"");
    v(kKey, u"ShowWinSize", k.ShowWinSize, u"");
    v(kKey, u"Refresh", k.Refresh, u"F5");
    v(kKey, u"ZoomIn", k.ZoomIn, u"");
    v(kKey, u"ZoomOut", k.ZoomOut, u"");
    v(kKey, u"MoveDir1", k.MoveDir1, u"");
    v(kKey, u"MoveDir2", k.MoveDir2, u"");
    v(kKey, u"MoveDir3", k.MoveDir3, u"");

    v(kOption, u"LoopList", o.LoopList, false);
    v(kOption, u"ShowNextFolder", o.ShowNextFolder, false);
    v(kOption, u"ConfirmDelete", o.ConfirmDelete, true);
    v(kOption, u"ConfirmMove", o.ConfirmMove, true);
    v(kOption, u"EnlargePicture", o.EnlargePicture, false);
    v(kOption, u"ResetZoom", o.ResetZoom, false);
    // Load raises any stored value below 1 to 1 after this walk, so the default 2 is not the only
    // guard.
    v(kOption, u"Buffer", o.Buffer, std::int32_t{2});
    v(kOption, u"BackColor", o.BackColor, std::uint32_t{0});
    v(kOption, u"ExeFile", o.ExeFile, u"");
    v(kOption, u"ExitAfterExecute", o.ExitAfterExecute, false);
    v(kOption, u"OpenLastFile", o.OpenLastFile, false);
    v(kOption, u"OpenLastFolder", o.OpenLastFolder, false);
    v(kOption, u"StartFolder", o.StartFolder, u"");
    v(kOption, u"LastFile", o.LastFile, u"");
    v(kOption, u"HistoryEnabled", o.HistoryEnabled, true);
    v(kOption, u"HistoryCount", o.HistoryCount, std::int32_t{6});
    v(kOption, u"MultiProcess", o.MultiProcess, true);
    v(kOption, u"CaptionFormat", o.CaptionFormat, u"<path><name>  [<idx>/<count>] <zoom>%");
    v(kOption, u"NoCursorInFullScreen", o.NoCursorInFullScreen, false);
    v(kOption, u"ShrinkMode", o.ShrinkMode, std::int32_t{4});

    v(kMoveDir, u"Dir1", o.Dir1, u"");
    v(kMoveDir, u"Dir2", o.Dir2, u"");
    v(kMoveDir, u"Dir3", o.Dir3, u"");
    v(kMoveDir, u"MoveMethod", o.MoveMethod, std::int32_t{0});

    v(kOldAssociation, u"Jpeg", o.Jpeg, u"");
    v(kOldAssociation, u"Png", o.Png, u"");
    v(kOldAssociation, u"Gif", o.Gif, u"");
    v(kOldAssociation, u"Bmp", o.Bmp, u"");
    v(kOldAssociation, u"Ico", o.Ico, u"");
    v(kOldAssociation, u"Psd", o.Psd, u"");
    v(kOldAssociation, u"Tiff", o.Tiff, u"");

    // The whole folder history is one string here; the history object splits and joins it.
    v(kGeneral, u"FolderHistory", o.FolderHistory, u"");
}

// For a string field, the default applies only when Value returns no value. A key that is present
// but empty therefore stays empty rather than taking its default.
struct Loader {
    const IniFile& ini;
    void operator()(const char16_t* s, const char16_t* k, QString& f, const char16_t* def) const {
        f = ini.Value(QString::fromUtf16(s), QString::fromUtf16(k))
                .value_or(QString::fromUtf16(def));
    }
    void operator()(const char16_t* s, const char16_t* k, bool& f, bool def) const {
        f = ParseIniBool(ini.Value(QString::fromUtf16(s), QString::fromUtf16(k)), def);
    }
    void operator()(const char16_t* s, const char16_t* k, std::int32_t& f, std::int32_t def) const {
        f = ParseIniInt(ini.Value(QString::fromUtf16(s), QString::fromUtf16(k)), def);
    }
    // The colour goes through the signed parser. A stored -1 becomes 0xFFFFFFFF by the cast, which
    // is the value Saver wrote it from.
    void operator()(const char16_t* s, const char16_t* k, std::uint32_t& f,
                    std::uint32_t def) const {
        f = static_cast<std::uint32_t>(ParseIniInt(
            ini.Value(QString::fromUtf16(s), QString::fromUtf16(k)), static_cast<int>(def)));
    }
};

// The default argument is ignored, so every visited key is written even when it equals its
// default.
struct Saver {
    IniFile& ini;
    void Set(const char16_t* s, const char16_t* k, const QString& value) const {
        ini.SetValue(QString::fromUtf16(s), QString::fromUtf16(k), value);
    }
    void operator()(const char16_t* s, const char16_t* k, const QString& f, const char16_t*) const {
        Set(s, k, f);
    }
    void operator()(const char16_t* s, const char16_t* k, bool f, bool) const {
        // Booleans are stored as 1 or 0.
        Set(s, k, f ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void operator()(const char16_t* s, const char16_t* k, std::int32_t f, std::int32_t) const {
        Set(s, k, QString::number(f));
    }
    // Example: 0x80000000 is written as -2147483648, and Loader casts it back to the same bits.
    void operator()(const char16_t* s, const char16_t* k, std::uint32_t f, std::uint32_t) const {
        // Colours are stored as the signed 32-bit number they are in the file's integer form.
        Set(s, k, QString::number(static_cast<std::int32_t>(f)));
    }
};

}  // namespace

namespace {
// Loading never fails: an unreadable file gives the defaults, and its error is shown when the
// file is rewritten at exit.
IniFile ReadForLoading(const QString& path) {
    // Only SettingsError is caught. The empty IniFile it yields misses every lookup, so each
    // caller falls back on its own defaults.
    try {
        return ReadIniFile(path);
    } catch (const SettingsError&) {
        return {};
    }
}
}  // namespace

void TOption::Load() {
    // Every field is overwritten, from the file or with its default, so the result never depends
    // on what the object held before.
    const IniFile ini = ReadForLoading(FileName);
    VisitKeys(*this, Loader{ini});
    // A stored 0 or -5 becomes 1; larger values are not capped.
    if (Buffer < 1) Buffer = 1;
}

void TOption::Save() const {
    // Unlike Load, this read is not guarded. An unreadable file throws here, before anything is
    // written, so the file is not replaced.
    IniFile ini = ReadIniFile(FileName);
    VisitKeys(*this, Saver{ini});
    WriteIniFile(FileName, ini);
}

// A missing edge falls back on current. A missing State gives false, however current.maximized is
// set.
WindowPlacement TOption::LoadWindowPlacement(const WindowPlacement& current) const {
    const IniFile ini = ReadForLoading(FileName);
    const QString window = QString::fromUtf16(kWindow);
    const QRect& r = current.normal;
    const int left = ParseIniInt(ini.Value(window, QStringLiteral("Left")), r.left());
    const int top = ParseIniInt(ini.Value(window, QStringLiteral("Top")), r.top());
    // The defaults are exclusive edges (left plus width), not QRect::right(). Example: current at
    // 100,50 with size 800x600 gives the defaults Right 900 and Bottom 650, and the rectangle
    // built below is again 800x600.
    const int right = ParseIniInt(ini.Value(window, QStringLiteral("Right")), r.left() + r.width());
    const int bottom =
        ParseIniInt(ini.Value(window, QStringLiteral("Bottom")), r.top() + r.height());
    WindowPlacement placement;
    // Right and Bottom are exclusive edges, as the window placement API stores them.
    placement.normal = QRect(left, top, right - left, bottom - top);
    // Only the exact number 1 counts as maximized; any other number gives false.
    placement.maximized = ParseIniInt(ini.Value(window, QStringLiteral("State")), 0) == 1;
    return placement;
}

void TOption::SaveWindowPlacement(const WindowPlacement& placement) const {
    // Rereads the file like Save, so other sections are kept and an unreadable file throws before
    // anything is written.
    IniFile ini = ReadIniFile(FileName);
    const QString window = QString::fromUtf16(kWindow);
    const QRect& r = placement.normal;
    ini.SetValue(window, QStringLiteral("State"),
                 placement.maximized ? QStringLiteral("1") : QStringLiteral("0"));
    ini.SetValue(window, QStringLiteral("Left"), QString::number(r.left()));
    ini.SetValue(window, QStringLiteral("Top"), QString::number(r.top()));
    // The inverse of LoadWindowPlacement: a rectangle at 100,50 of 800x600 writes Right=900 and
    // Bottom=650.
    ini.SetValue(window, QStringLiteral("Right"), QString::number(r.left() + r.width()));
    ini.SetValue(window, QStringLiteral("Bottom"), QString::number(r.top() + r.height()));
    WriteIniFile(FileName, ini);
}

// Needs no TOption and uses the same fallback as Load, so a missing key or an unreadable file
// gives true, the same as MultiProcess's default in VisitKeys.
bool ReadMultiProcess(const QString& iniPath) {
    return ParseIniBool(
        ReadForLoading(iniPath).Value(QString::fromUtf16(kOption), QStringLiteral("MultiProcess")),
        true);
}

}  // namespace quvel::settings

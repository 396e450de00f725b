/*
 * Holds one fixed table describing each viewer command: its settings name, its options-dialog row
 * text, its main-window action, and whether and with what default it takes key and mouse bindings.
 * It also maps each command to the fields of the key and mouse settings that store its binding
 * text. The table is indexed directly by the enum value, and a compile-time check keeps that
 * valid. Two templates serve both the const and the mutable overloads of KeyBinding and
 * MouseBinding, and ReadBinding splits a stored binding text into its entries.
 */
#include "input/Commands.h"

#include "input/TextUtils.h"

namespace quvel::input {

namespace {

using enum TCommand;

// clang-format off
constexpr std::array<TCommandInfo, kCommandCount> kCommands{{
    {NextImage,    "NextImage",    "次の画像",               "actNextImage",      true,  "Down", true,  "ホイール↓"},
    {PrevImage,    "PrevImage",    "前の画像",               "actPrevImage",      true,  "Up",   true,  "ホイール↑"},
    {Delete,       "Delete",       "削除",                   "actDelete",         true,  "Del",  true,  "右ダブルクリック"},
    {Close,        "Close",        "終了",                   "actExit",           true,  "",     true,  ""},
    {FullScreen,   "FullScreen",   "全画面表示",             "actFullScreen",     true,  "F",    true,  "ホイールクリック"},
    {Execute,      "Execute",      "外部プログラムの実行",   "actExecute",        true,  "",     true,  ""},
    {ZoomIn,       "ZoomIn",       "拡大",                   "actZoomIn",         true,  "",     true,  ""},
    {ZoomOut,      "ZoomOut",      "縮小",                   "actZoomOut",        true,  "",     true,  ""},
    {ToggleThumb,  "ToggleThumb",  nullptr,                  "actToggleThumb",    false, "",     true,  ""},
    {ToggleTree,   "ToggleTree",   nullptr,                  "actToggleTree",     false, "",     true,  ""},
    {MoveDir1,     "MoveDir1",     "登録フォルダ1に移動",    "actMoveTo1",        true,  "",     true,  ""},
    {MoveDir2,     "MoveDir2",     "登録フォルダ2に移動",    "actMoveTo2",        true,  "",     true,  ""},
    {MoveDir3,     "MoveDir3",     "登録フォルダ3に移動",    "actMoveTo3",        true,  "",     true,  ""},
    {ShowActSize,  "ShowActSize",  "実際のサイズで表示",     "actShowActualSize", true,  "",     false, ""},
    {ShowWinSize,  "ShowWinSize",  "ウィンドウサイズで表示", "actShowWindowSize", true,  "",     false, ""},
    {SetWallPaper, "SetWallPaper", "壁紙にする",             "actSetWallPaper",   true,  "",     false, ""},
    {Refresh,      "Refresh",      "最新の情報に更新",       "actRefresh",        true,  "F5",   false, ""},
}};
// clang-format on

constexpr bool TableFollowsEnum() {
    // Each row must sit at the index of its command, so that CommandInfo can index kCommands by
    // the enum value without a search; reordering either the enum or the table breaks the build
    // here.
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (static_cast<std::size_t>(kCommands[i].Command) != i) return false;
    }
    return true;
}
static_assert(TableFollowsEnum());

// The return type follows the constness of Keys: QString* for mutable settings and const QString*
// for const ones, so one switch serves both overloads.
template <class Keys>
auto KeyField(Keys& keys, TCommand command) -> decltype(&keys.NextImage) {
    switch (command) {
        case NextImage:
            return &keys.NextImage;
        case PrevImage:
            return &keys.PrevImage;
        case Delete:
            return &keys.Delete;
        case Close:
            return &keys.Close;
        case FullScreen:
            return &keys.FullScreen;
        case Execute:
            return &keys.Execute;
        case ZoomIn:
            return &keys.ZoomIn;
        case ZoomOut:
            return &keys.ZoomOut;
        case MoveDir1:
            return &keys.MoveDir1;
        case MoveDir2:
            return &keys.MoveDir2;
        case MoveDir3:
            return &keys.MoveDir3;
        case ShowActSize:
            return &keys.ShowActSize;
        case ShowWinSize:
            return &keys.ShowWinSize;
        case SetWallPaper:
            return &keys.SetWallPaper;
        case Refresh:
            return &keys.Refresh;
        // The two toggle commands have no key field, which matches their HasKeyBinding of false in
        // the table.
        case ToggleThumb:
        case ToggleTree:
            return nullptr;
    }
    // Reached only for a value outside the enumerators; every listed command returns inside the
    // switch.
    return nullptr;
}

template <class Mouse>
auto MouseField(Mouse& mouse, TCommand command) -> decltype(&mouse.NextImage) {
    switch (command) {
        case NextImage:
            return &mouse.NextImage;
        case PrevImage:
            return &mouse.PrevImage;
        case Delete:
            return &mouse.Delete;
        case Close:
            return &mouse.Close;
        case FullScreen:
            return &mouse.FullScreen;
        case Execute:
            return &mouse.Execute;
        case ZoomIn:
            return &mouse.ZoomIn;
        case ZoomOut:
            return &mouse.ZoomOut;
        case ToggleThumb:
            return &mouse.ToggleThumb;
        case ToggleTree:
            return &mouse.ToggleTree;
        case MoveDir1:
            return &mouse.MoveDir1;
        case MoveDir2:
            return &mouse.MoveDir2;
        case MoveDir3:
            return &mouse.MoveDir3;
        // These four commands have no mouse field, which matches their HasMouseBinding of false in
        // the table.
        case ShowActSize:
        case ShowWinSize:
        case SetWallPaper:
        case Refresh:
            return nullptr;
    }
    // Reached only for a value outside the enumerators, as in KeyField.
    return nullptr;
}

}  // namespace

std::span<const TCommandInfo, kCommandCount> Commands() {
    return kCommands;
}

// No range check: command must be one of the enumerators, whose values the static_assert ties to
// the table's rows.
const TCommandInfo& CommandInfo(TCommand command) {
    return kCommands[static_cast<std::size_t>(command)];
}

QString* KeyBinding(settings::TKeySettings& keys, TCommand command) {
    return KeyField(keys, command);
}
const QString* KeyBinding(const settings::TKeySettings& keys, TCommand command) {
    return KeyField(keys, command);
}
QString* MouseBinding(settings::TMouseSettings& mouse, TCommand command) {
    return MouseField(mouse, command);
}
const QString* MouseBinding(const settings::TMouseSettings& mouse, TCommand command) {
    return MouseField(mouse, command);
}

QStringList ReadBinding(const QString& binding) {
    QList<TTextPiece> pieces;
    SplitText(binding, pieces, QString::fromLatin1(kBindingSeparator));
    QStringList entries;
    entries.reserve(pieces.size());
    // Keeps only the text of each piece, in the order SplitText returns them.
    for (const TTextPiece& piece : pieces)
        entries.append(piece.Text);
    return entries;
}

}  // namespace quvel::input

/*
 * Checks the command table from Commands() against the three order arrays, the settings-field
 * lookups KeyBinding and MouseBinding, the default binding texts and the way ReadBinding splits a
 * binding text. Each TCommandInfo's HasKeyBinding and HasMouseBinding flags serve as the
 * reference. The order arrays, the field lookups and the options-dialog rows must all agree with
 * those flags. Filling every field with its command's name ties each command to the field that
 * carries its name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Printers.h"
#include "input/Commands.h"
#include "input/KeyCodes.h"
#include "input/MouseBindings.h"

namespace quvel::input {
namespace {

// Turns an order array into a set, so the comparison ignores position. A repeated entry collapses
// into one, so only the counts checked below keep the totals honest.
template <std::size_t N>
std::set<TCommand> AsSet(const std::array<TCommand, N>& order) {
    return {order.begin(), order.end()};
}

// The flag to test is passed as a pointer to a bool member. The result is every command in the
// table whose flag is set.
std::set<TCommand> Where(bool TCommandInfo::*kind) {
    std::set<TCommand> result;
    for (const TCommandInfo& info : Commands()) {
        if (info.*kind) result.insert(info.Command);
    }
    return result;
}

TEST(Commands, OrdersCoverExactlyTheCommandsOfTheirBindingKind) {
    // 15 key-bindable and 13 mouse-bindable commands, matching the 15 key fields and 13 mouse
    // fields listed in the next test.
    EXPECT_EQ(Where(&TCommandInfo::HasKeyBinding).size(), 15u);
    EXPECT_EQ(Where(&TCommandInfo::HasMouseBinding).size(), 13u);
    EXPECT_EQ(AsSet(kShortCutOrder), Where(&TCommandInfo::HasKeyBinding));
    EXPECT_EQ(AsSet(kApplyOrder), Where(&TCommandInfo::HasKeyBinding));
    EXPECT_EQ(AsSet(kMouseOrder), Where(&TCommandInfo::HasMouseBinding));
}

TEST(Commands, BindingFieldsExistExactlyForTheBindingKind) {
    settings::TKeySettings keys;
    settings::TMouseSettings mouse;
    for (const TCommandInfo& info : Commands()) {
        // A non-null field pointer must appear exactly for the commands whose flag says they have
        // that kind of binding.
        EXPECT_EQ(KeyBinding(keys, info.Command) != nullptr, info.HasKeyBinding) << info.Name;
        EXPECT_EQ(MouseBinding(mouse, info.Command) != nullptr, info.HasMouseBinding) << info.Name;
        // Rows exist for the commands the options dialog lists, the key-bindable ones.
        EXPECT_EQ(info.RowText != nullptr, info.HasKeyBinding) << info.Name;
    }
}

// Each command reaches the settings field named after it.
TEST(Commands, BindingFieldIsTheOneNamedAfterTheCommand) {
    using K = settings::TKeySettings;
    using M = settings::TMouseSettings;
    // Pairs each settings field with the name of the command that should reach it.
    const std::pair<QString K::*, const char*> keyFields[] = {
        {&K::NextImage, "NextImage"},
        {&K::PrevImage, "PrevImage"},
        {&K::FullScreen, "FullScreen"},
        {&K::Close, "Close"},
        {&K::Delete, "Delete"},
        {&K::Execute, "Execute"},
        {&K::ShowActSize, "ShowActSize"},
        {&K::ShowWinSize, "ShowWinSize"},
        {&K::SetWallPaper, "SetWallPaper"},
        {&K::Refresh, "Refresh"},
        {&K::ZoomIn, "ZoomIn"},
        {&K::ZoomOut, "ZoomOut"},
        {&K::MoveDir1, "MoveDir1"},
        {&K::MoveDir2, "MoveDir2"},
        {&K::MoveDir3, "MoveDir3"},
    };
    const std::pair<QString M::*, const char*> mouseFields[] = {
        {&M::NextImage, "NextImage"},     {&M::PrevImage, "PrevImage"},
        {&M::FullScreen, "FullScreen"},   {&M::Close, "Close"},
        {&M::Delete, "Delete"},           {&M::Execute, "Execute"},
        {&M::ZoomIn, "ZoomIn"},           {&M::ZoomOut, "ZoomOut"},
        {&M::ToggleThumb, "ToggleThumb"}, {&M::ToggleTree, "ToggleTree"},
        {&M::MoveDir1, "MoveDir1"},       {&M::MoveDir2, "MoveDir2"},
        {&M::MoveDir3, "MoveDir3"},
    };
    K keys;
    M mouse;
    // Writes each command's Name into the field its lookup returns. If a command reached the wrong
    // field, or two commands reached one field, a name below would not match.
    for (const TCommandInfo& info : Commands()) {
        if (QString* field = KeyBinding(keys, info.Command))
            *field = QString::fromLatin1(info.Name);
        if (QString* field = MouseBinding(mouse, info.Command)) {
            *field = QString::fromLatin1(info.Name);
        }
    }
    for (const auto& [field, name] : keyFields)
        EXPECT_EQ(keys.*field, QString::fromLatin1(name));
    for (const auto& [field, name] : mouseFields)
        EXPECT_EQ(mouse.*field, QString::fromLatin1(name));
}

// Every entry of a default key text must read as a nonzero shortcut, and every entry of a default
// mouse text must be one of MouseEventTexts. An empty default has no entries, so it passes.
TEST(Commands, DefaultsAreValidBindings) {
    const QStringList mouseTexts = MouseEventTexts();
    for (const TCommandInfo& info : Commands()) {
        for (const QString& entry : ReadBinding(QString::fromUtf8(info.DefaultKey))) {
            EXPECT_NE(ShortCutFromText(entry), 0) << info.Name;
        }
        for (const QString& entry : ReadBinding(QString::fromUtf8(info.DefaultMouse))) {
            EXPECT_TRUE(mouseTexts.contains(entry)) << info.Name;
        }
    }
}

TEST(ReadBinding, EntriesOfABindingText) {
    // The cases show the rule: the whole text is trimmed and then split only on ", ". Pieces that
    // are empty before trimming are dropped. Pieces left empty only after trimming are kept: "F, ,
    // G" gives two entries, but "F,  , G" gives three.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"  ", {}},
        {"F, G", {"F", "G"}},
        {"  F ,   G", {"F", "G"}},
        {"F,G", {"F,G"}},
        {"F, , G", {"F", "G"}},
        {"F,  , G", {"F", "", "G"}},
        {"左クリック, ホイール↑", {"左クリック", "ホイール↑"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadBinding(QString::fromUtf8(text)), expected) << text;
    }
}

}  // namespace
}  // namespace quvel::input

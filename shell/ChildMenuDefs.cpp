// The menu definitions of a document window: "INTERFACE.DEF" in the system folder hides or
// renames the window's own menu items and binds macros to them, and defines popup-menu actions
// by item tag, for every table or for one table; the main form object may add user items.
// Every popup menu of a table is prepared here before it opens and its clicks are routed here.
#include <algorithm>
#include <string>

#include "base/core/settings/SysDir.h"
#include "doc/app/MainFormIntf.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/text/AsciiCase.h"
#include "shell/ChildBaseForm.h"

namespace {

constexpr const char* kInterfaceDefFile = "INTERFACE.DEF";
// The memo items grid tables add to every popup menu; they are taken off before a menu is
// prepared again.
constexpr int32_t kMemoItemTags[] = {98788, 98789, 98800, 98801, 98802};

// A definition key that is no menu item: one letter, the tag number, and for "T"/"t" keys
// optionally "_" and a table name. A tag that is not a decimal number gives 0.
void ParseActionKey(const std::string& key, int32_t& tag, std::string& tableName) {
  tableName.clear();
  std::string number = key.size() > 1 ? key.substr(1) : std::string();
  if (!key.empty() && (key[0] == 'T' || key[0] == 't')) {
    if (size_t under = number.find('_'); under != std::string::npos) {
      tableName = number.substr(under + 1);
      number.resize(under);
    }
  }
  tag = 0;
  if (number.empty() || number.size() > 9) return;
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  tag = std::stoi(number);
}

// Sets an item's visibility and, when the caption is not empty, its caption.
void ApplyAction(TTableMenuItem& item, const std::string& caption, bool visible) {
  item.Visible = visible;
  if (!caption.empty()) item.Caption = caption;
}

// The name of the table's top owner (following OwnerTable upwards).
std::string TopOwnerName(TBaseTable* table) {
  while (table->OwnerTable()) table = table->OwnerTable();
  return table->TableName;
}

}  // namespace

void TMDIChildBaseForm::RegisterMenuItem(const std::string& name, TTableMenuItem* item) {
  for (auto& entry : FOwnedMenuItems)
    if (entry.first == name) {
      entry.second = item;
      return;
    }
  FOwnedMenuItems.emplace_back(name, item);
}

TTableMenuItem* TMDIChildBaseForm::OwnedMenuItem(const std::string& name) const {
  for (const auto& entry : FOwnedMenuItems)
    if (platform::SameTextAscii(entry.first, name)) return entry.second;
  return nullptr;
}

const std::string* TMDIChildBaseForm::MenuItemMacro(const TTableMenuItem* item) const {
  for (const auto& entry : FMenuItemDefs)
    if (entry.first == item) return &entry.second;
  return nullptr;
}

void TMDIChildBaseForm::LoadInterfaceDef(std::vector<std::string>& list) {
  std::string folder = SysDir().System();
  auto path = platform::FindFileNoCase(platform::ToLocalPath(folder), kInterfaceDefFile);
  if (!path) return;
  platform::IniFile ini(path->string());
  for (const char* section : {"HIDEMENUITEM", "CHILDTREEMENUITEM"}) {
    std::vector<std::string> lines;  // the reader replaces its list; the sections append
    ini.ReadSectionValues(section, lines);
    list.insert(list.end(), lines.begin(), lines.end());
  }
}

void TMDIChildBaseForm::LoadMenuDef() {
  FMenuDefs.Clear();
  FMenuItemDefs.clear();
  for (TTableMenuItem* item : FDisablePopItem) item->Visible = true;
  FDisablePopItem.clear();

  std::vector<std::string> lines;
  LoadInterfaceDef(lines);
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (TTableMenuItem* item = OwnedMenuItem(key)) {
      const size_t comma = value.find(',');
      const std::string caption = value.substr(0, comma);
      if (!caption.empty()) {
        item->Visible = true;
        item->Caption = caption;
        FMenuItemDefs.emplace_back(item, comma == std::string::npos ? std::string() : value.substr(comma + 1));
      } else {
        item->Visible = false;
        FDisablePopItem.push_back(item);
      }
      continue;
    }
    int32_t tag = 0;
    std::string tableName;
    ParseActionKey(key, tag, tableName);
    FMenuDefs.AddByDef(tag, value, tableName);
  }

  // Sub-items made from earlier user item definitions go first.
  for (TTableMenuItem* made : FUserCreateMenu)
    if (TTableMenuItem* parent = made->Parent()) parent->Remove(made);
  FUserCreateMenu.clear();

  TMainFormIntf* main = MainFormIntf();
  TUserCmdDef* userItems = main ? main->GetUserItemDef() : nullptr;
  if (!userItems) return;
  for (const auto& user : userItems->Items()) {
    const size_t eq = user->MacroName.find('=');
    const std::string component = user->MacroName.substr(0, eq);
    const std::string macro = eq == std::string::npos ? std::string() : user->MacroName.substr(eq + 1);
    TTableMenuItem* item = OwnedMenuItem(component);
    if (item && user->ImgNum != 0) {
      auto sub = std::make_unique<TTableMenuItem>();
      sub->Caption = user->Hint;
      sub->ShortCut = user->ShortCut ? std::to_string(user->ShortCut) : std::string();
      sub->Visible = true;
      sub->OnClick = [this](TTableMenuItem* clicked) { PopMenuClick(clicked); };
      TTableMenuItem* added = item->Add(std::move(sub));
      FMenuItemDefs.emplace_back(added, macro);
      FUserCreateMenu.push_back(added);
      item->OnClick = nullptr;
      item->Visible = true;
    } else if (item) {
      if (!macro.empty() && !user->Hint.empty()) {
        item->Visible = true;
        item->Caption = user->Hint;
        if (user->ShortCut) item->ShortCut = std::to_string(user->ShortCut);
        FMenuItemDefs.emplace_back(item, macro);
      }
    } else {
      int32_t tag = 0;
      std::string tableName;
      ParseActionKey(component, tag, tableName);
      FMenuDefs.AddByDef(tag, user->Hint + "," + macro, tableName);
    }
  }
}

void TMDIChildBaseForm::PopupMenuPopup(TTablePopupMenu* sender) {
  if (FCurTable && sender) {
    for (int32_t tag : kMemoItemTags)
      while (TTableMenuItem* memo = sender->Items.FindByTag(tag)) {
        TTableMenuItem* parent = memo->Parent();
        if (!parent || !parent->Remove(memo)) break;
      }
    FCurTable->BeforeMenuPopup(sender);
    FCurTable->MenuPopup(sender);
    bool done = false;
    TableMenuPopupEx(FCurTable, sender, done);
  }
  for (TTableMenuItem* item : FDisablePopItem) item->Visible = false;
}

void TMDIChildBaseForm::TablePopMenuPopup(TBaseTable* sender) {
  TTablePopupMenu* menu = sender ? sender->PopupMenu() : nullptr;
  if (!menu) return;
  menu->Items.ForEach([&](TTableMenuItem& item) {
    std::string caption, action;
    bool visible = false;
    int32_t type = 0;
    if (FMenuDefs.Find(item.Tag, caption, action, visible, type)) ApplyAction(item, caption, visible);
  });
}

void TMDIChildBaseForm::TableMenuPopupEx(TBaseTable* table, TTablePopupMenu* menu, bool& done) {
  if (!table || !menu) return;
  const std::string owner = TopOwnerName(table);
  menu->Items.ForEach([&](TTableMenuItem& item) {
    std::string caption, action;
    bool visible = false;
    int32_t type = 0;
    if (FMenuDefs.FindByNameID(owner, item.Tag, caption, action, visible, type) ||
        FMenuDefs.Find(item.Tag, caption, action, visible, type))
      ApplyAction(item, caption, visible);
  });
  RunUserEvents(table, 11, {});
  done = true;
}

void TMDIChildBaseForm::PopMenuClick(TTableMenuItem* sender) {
  if (!FCurTable || !sender) return;
  if (const std::string* macro = MenuItemMacro(sender)) {
    RunMacro(*macro);
    return;
  }
  bool done = false;
  TableMenuItemClickEx(FCurTable, sender, done);
  if (!done) FCurTable->PopMenuClick(sender);
}

void TMDIChildBaseForm::TableBeforeMenuClick(TTableMenuItem* item, bool& done) {
  done = false;
  if (!item) return;
  const std::string action = FMenuDefs.GetAction(item->Tag);
  if (action.empty()) return;
  RunMacro(action);
  done = true;
}

void TMDIChildBaseForm::TableMenuItemClickEx(TBaseTable* table, TTableMenuItem* item, bool& done) {
  done = false;
  if (!table || !item) return;
  const std::string action = FMenuDefs.GetActionByNameID(TopOwnerName(table), item->Tag);
  if (!action.empty()) {
    RunMacro(action);
    done = true;
    return;
  }
  // A user event macro that answers 0 has handled the click.
  const Variant args[] = {Variant(item->Tag)};
  bool succeeded = false;
  RunUserEvents(table, 9, args, &succeeded);
  done = succeeded;
}

void TMDIChildBaseForm::SetMenuItemsEnabled(TTableMenuItem* item, bool enabled) {
  if (!item) return;
  for (int i = 0; i < item->Count(); ++i) item->Item(i)->Enabled = enabled;
}

// What the page is sent of a list box or a combo box: its rows in the chosen
// code page, the selected row, the top row, the row height and an open list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/page_protocol.h"
#include "common/text.h"
#include "platform/display.h"

namespace {

TEST(PageLists, RowsSelectionAndTopRowGoToThePageOnlyForListControls) {
  common::SetDisplayCodePage(1252);
  DisplaySnapshot snap;
  WindowSnapshot dialog;
  dialog.hwnd = 1;
  dialog.className = "#32770";
  WindowSnapshot list;
  list.hwnd = 2;
  list.className = "listbox";
  list.items = {"caf\xE9.qmk", "b \"quoted\".qmk", ""};
  list.currentItem = 1;
  list.topItem = 1;
  list.itemHeight = 16;
  WindowSnapshot combo;
  combo.hwnd = 3;
  combo.className = "combobox";
  combo.items = {"All Files (*.*)"};
  combo.currentItem = -1;
  combo.itemHeight = 16;
  combo.dropped = true;
  dialog.children = {list, combo};
  snap.topLevel = {dialog};

  const nlohmann::json j = nlohmann::json::parse(SnapshotToJson(snap), nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  const nlohmann::json& top = j["windows"][0];
  EXPECT_FALSE(top.contains("items")) << "a window that is no list says nothing of rows";
  const nlohmann::json& l = top["children"][0];
  EXPECT_EQ(l["items"], nlohmann::json({"caf\xC3\xA9.qmk", "b \"quoted\".qmk", ""}));
  EXPECT_EQ(l["currentItem"], 1);
  EXPECT_EQ(l["topItem"], 1);
  EXPECT_EQ(l["itemHeight"], 16);
  EXPECT_EQ(l["dropped"], false);
  const nlohmann::json& c = top["children"][1];
  EXPECT_EQ(c["items"], nlohmann::json({"All Files (*.*)"}));
  EXPECT_EQ(c["currentItem"], -1);
  EXPECT_EQ(c["dropped"], true);
}

}  // namespace

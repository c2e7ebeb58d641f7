// The help page around the language reference. The browser page itself is in
// src/app/web/, built into the program by web_page.cmake.
#include "app/server.h"

// Declared outside the unnamed namespace so that it has external linkage and can be defined in
// another source file; a definition with other parameters would fail at link time. The view goes
// into the page without any escaping, so it has to be ready HTML in UTF-8, a fragment that fits
// inside a body element. The lookup script finds topics through its h2 to h4 headings, the code in
// the first cells of tables, and other code elements; a reference without these would show but
// could not be searched.
std::string_view HelpBody();  // the reference rendered at build time

// Joins the head, the reference and the lookup script into a new string on each call, which the
// caller owns. The text is the same for every topic: browsers keep the part of an address after #
// to themselves, so the topic is looked up by the script. openHelp relies on this. When its frame
// already shows /help it changes just the hash, which fires hashchange without a reload; otherwise
// it sets the frame's address. Left$ travels as #Left%24 and is decoded and lowercased to left$
// before the search.
std::string HelpPage() {
  // Leaves the body element open, since the reference goes straight after it and kTail closes both
  // body and html. The charset given here is what the browser reads the reference in, so the body
  // has to be UTF-8 as well. The found class is the mark that the script in kTail puts on the
  // topic; renaming it on one side alone would leave the scrolling but lose the yellow background.
  // Being static, the text is not built anew on the stack at each call.
  static constexpr char kHead[] = R"QMHELP(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Quilmark Help</title>
<style>
body{margin:8px 12px;font:13px Arial,"Liberation Sans",sans-serif;background:#fff;color:#000}
h1,h2,h3{font-family:Arial,sans-serif;color:#000080}
code,pre{font-family:"Courier New",monospace}
table{border-collapse:collapse}td,th{border:1px solid #808080;padding:2px 6px;vertical-align:top}
.found{background:#ffff00}
</style></head><body>
)QMHELP";
  // The topic after '#': a heading about the word, else the table entry that
  // describes it, else the first place it is written as code.
  static constexpr char kTail[] = R"QMHELP(
<script>
"use strict";
function show(){
  const word=decodeURIComponent(location.hash.slice(1)).toLowerCase();
  document.querySelectorAll(".found").forEach(e=>e.classList.remove("found"));
  if(!word)return;
  const text=(e)=>e.textContent.trim().toLowerCase();
  const first=(e)=>text(e).split(/[^a-z0-9$_]/)[0];
  const words=(e)=>text(e).split(/[^a-z0-9$_]+/);
  const q=(s)=>[...document.querySelectorAll(s)];
  const hit=q("h2,h3,h4").find(e=>words(e).includes(word))||q("td:first-child code").find(e=>first(e)===word)||
            q("code").find(e=>text(e)===word)||q("code").find(e=>first(e)===word);
  if(hit){hit.classList.add("found");hit.scrollIntoView({block:"start"});}
}
window.addEventListener("hashchange",show);show();
</script></body></html>
)QMHELP";
  // This constructor copies up to the first zero byte, which is the literal's own terminator, so
  // none ends up in the page. That holds while the literal contains no zero byte of its own;
  // WebPage, which goes by the array's size, would keep one.
  std::string page(kHead);
  // The reference must come before kTail. The script there calls show() as soon as the parser
  // reaches it, and its queries see just the elements parsed so far. With the two swapped, a page
  // opened with a topic would find nothing at first, and the lookup would work only after a later
  // change of the hash. The append goes by the view's length, so the reference needs no
  // terminating zero.
  page += HelpBody();
  // Words keep $ and _, so mid$ and mid are different topics. For mid, a heading "Mid Function"
  // splits into mid and function and wins; without one, a first cell whose code reads Mid(s$, 2)
  // matches, because its text up to the first other character is mid. The old mark is removed
  // before the search, so at most one element is marked. An empty topic ends after that removal,
  // and a word with no match leaves the page where it is, with no mark.
  page += kTail;
  return page;
}

"use strict";
const WS_CAPTION=0x00C00000,WS_BORDER=0x00800000,WS_DLGFRAME=0x00400000,WS_THICKFRAME=0x00040000,
      WS_VSCROLL=0x00200000,WS_HSCROLL=0x00100000,WS_SYSMENU=0x00080000,WS_MINIMIZEBOX=0x00020000,
      WS_MAXIMIZEBOX=0x00010000,CW=8,CH=16;
const params=new URLSearchParams(location.search);
const token=params.get("token");
if(token)history.replaceState(null,"",location.pathname);  // the cookie keeps the page in
const screenEl=document.getElementById("screen"),stateEl=document.getElementById("state");
let ws=null,snap=null,popup=null,drag=null,fitLater=[];
let treeText="";  // the newest tree as text, from ,"windows": on, which patches apply to
let resyncAsked=false;  // the whole tree was asked for: patches wait for it
let treeSpans=null;  // where each top-level window's text is in treeText, [start,end), or null
// The spans of the top-level windows in a tree's text, if there are `count`.
function windowSpans(text,count){
  const spans=[];let depth=0,start=0,inString=false;
  for(let i=text.indexOf("[")+1;i>0&&i<text.length;i++){
    const c=text.charCodeAt(i);
    if(inString){if(c===92)i++;else if(c===34)inString=false;continue;}
    if(c===34)inString=true;
    else if(c===123||c===91){if(depth===0)start=i;depth++;}
    else if(c===125||c===93){depth--;if(depth===0)spans.push([start,i+1]);else if(depth<0)break;}
  }
  return spans.length===count?spans:null;
}
// Steps that each fall inside one top-level window's text (a key in the
// editor; a control moved, and its Left in the Properties window): only the
// windows they touch are read again, and the others stay the very objects the
// page has, which the drawing then knows unchanged at once.
function patchedWindow(d,text){
  const ops=d.ops;
  if(!treeSpans||treeSpans.length!==snap.windows.length||!ops.length)return null;
  const grow=new Array(treeSpans.length).fill(0),touched=new Set();
  let k=0;
  for(const op of ops){  // the steps come in order, and so do the windows
    const end=op[0]+op[1];
    while(k<treeSpans.length&&treeSpans[k][1]<=op[0])k++;
    if(k>=treeSpans.length||!(treeSpans[k][0]<op[0]&&end<treeSpans[k][1]))return null;
    grow[k]+=op[2].length-op[1];touched.add(k);
  }
  const spans=[],windows=snap.windows.slice();
  let shift=0;
  for(let i=0;i<treeSpans.length;i++){
    const [x,y]=treeSpans[i];
    spans.push([x+shift,y+shift+grow[i]]);
    shift+=grow[i];
  }
  for(const i of touched){
    let w=null;
    try{w=JSON.parse(text.slice(spans[i][0],spans[i][1]));}catch(x){return null;}
    if(!w||typeof w!=="object"||w.hwnd!==snap.windows[i].hwnd)return null;
    windows[i]=w;
  }
  return {tree:{type:"snapshot",serial:d.serial,windows:windows},spans:spans};
}
// The text the steps make of `text`, or null when they are not steps of it.
function patched(text,ops){
  if(!Array.isArray(ops))return null;
  let out="",at=0;
  for(const op of ops){
    if(!Array.isArray(op))return null;
    const [pos,remove,insert]=op;
    if(!Number.isInteger(pos)||!Number.isInteger(remove)||typeof insert!=="string"||pos<at||remove<0||pos+remove>text.length)return null;
    out+=text.slice(at,pos)+insert;at=pos+remove;
  }
  return out+text.slice(at);
}
let cellSpacing=null;
// The library's icons by number, as the server gives them in the page.
const ICONS=JSON.parse(document.getElementById("icons").textContent);
// While the browser's clipboard is being read for the host, what the page
// sends waits behind it, so the host has every input in the order it was made.
let held=null;
function send(o){if(held){held.push(o);return;}if(ws&&ws.readyState===1)ws.send(JSON.stringify(o));}
// The browser's clipboard as the host's: text copied outside the page is on
// the host's clipboard before a menu opens, so Edit > Paste is enabled for it
// as the platform enables it for its own. Read only where the browser allows
// it without asking, or on the click that opens a menu; never longer than a
// moment, and a refusal leaves the host's clipboard as it was. A browser
// that does not say whether it allows the reading (one that would show its
// own Paste button at every read) is not asked.
let clipRead="unknown",hostClip="";
if(navigator.permissions&&navigator.permissions.query)
  navigator.permissions.query({name:"clipboard-read"}).then((p)=>{clipRead=p.state;p.onchange=()=>{clipRead=p.state;};}).catch(()=>{});
function withBrowserClipboard(then){
  if(held||!navigator.clipboard||!navigator.clipboard.readText||(clipRead!=="granted"&&clipRead!=="prompt")){then();return;}
  held=[];
  const flush=()=>{if(!held)return;const q=held;held=null;for(const o of q)send(o);};
  const read=navigator.clipboard.readText().then((t)=>{
    const host=t.replace(/\r?\n/g,"\r\n");
    if(t&&host!==hostClip){hostClip=host;const q=held;held=null;send({type:"paste",text:t});held=q;}
  }).catch(()=>{});
  then();
  Promise.race([read,new Promise((r)=>setTimeout(r,250))]).then(flush);
}
function connect(){
  ws=new WebSocket((location.protocol==="https:"?"wss://":"ws://")+location.host+"/ws"+(token?"?token="+encodeURIComponent(token):""));
  ws.onopen=()=>{stateEl.textContent="connected";sentDesk="";fitDesktop();};
  ws.onclose=()=>{stateEl.textContent="disconnected (reload to reconnect)";stateEl.className="";};
  ws.onmessage=(m)=>{const d=JSON.parse(m.data);
    if(d.type==="snapshot"){snap=d;treeText=m.data.slice(m.data.indexOf(',"windows":'));resyncAsked=false;
      treeSpans=windowSpans(treeText,snap.windows.length);
      if(!drag)render();}
    else if(d.type==="patch"){
      // The steps from the tree we have to the newest one. A page that has
      // another tree, or cannot read what the steps make, asks for the whole
      // tree once and waits for it.
      if(resyncAsked)return;
      const text=snap&&d.base===snap.serial?patched(treeText,d.ops):null;
      const one=text===null?null:patchedWindow(d,text);
      let tree=one?one.tree:null;
      if(!tree&&text!==null)try{tree=JSON.parse('{"type":"snapshot","serial":'+d.serial+text);}catch(x){tree=null;}
      if(!tree||!Array.isArray(tree.windows)){resyncAsked=true;send({type:"resync"});return;}
      treeText=text;snap=tree;treeSpans=one?one.spans:windowSpans(text,tree.windows.length);
      if(!drag)render(true);}
    else if(d.type==="clipboard"){
      // Copies made by the host (a menu's Copy, Ctrl+Y) reach the browser's clipboard too.
      hostClip=d.text;
      if(d.text!==lastCopied&&navigator.clipboard)navigator.clipboard.writeText(d.text.replace(/\r\n/g,"\n")).catch(()=>{});
      lastCopied=d.text;}
    else if(d.type==="help")openHelp(wordAtCaret());
    else if(d.type==="status"){running=d.running;if(running&&(popup||menuMode))leaveMenus();stateEl.textContent=d.running?"Running \u2014 hold Ctrl+Shift to stop":"connected";
      stateEl.className=d.running?"running":"";}};
}
// Quit never takes the keyboard; while a box is up it brings the box forward
// instead, since the box must be answered first.
const quitEl=document.getElementById("quit");
quitEl.onmousedown=(e)=>e.preventDefault();
quitEl.onclick=()=>{
  screenEl.focus();
  // A box or dialog is up when it holds another window disabled (the file
  // dialogs too): it is the topmost window that takes input.
  const held=snap&&snap.windows.some(w=>w.visible&&!w.enabled);
  const box=held?snap.windows.find(w=>w.visible&&w.enabled):null;
  if(box){const e=screenEl.querySelector('.win[data-hwnd="'+box.hwnd+'"]');
    if(e){e.classList.remove("flash");void e.offsetWidth;e.classList.add("flash");}return;}
  send({type:"quit"});
};
function has(s,b){return (s&b)===b;}
function insets(w,top){
  let f=0;
  if(w.style&WS_THICKFRAME)f=4;else if(has(w.style,WS_CAPTION)||(w.style&WS_BORDER))f=1;else if(w.style&WS_DLGFRAME)f=3;
  const r={l:f,t:f,r:f,b:f};
  if(w.style&WS_VSCROLL)r.r+=16;
  if(w.style&WS_HSCROLL)r.b+=16;
  if(top){if(has(w.style,WS_CAPTION))r.t+=18;if(w.menu.length)r.t+=18;}
  return r;
}
function el(tag,cls,parent){const e=document.createElement(tag);if(cls)e.className=cls;if(parent)parent.appendChild(e);return e;}
// A text wider than its box (the page's fonts are not the desktop's) is
// narrowed to fit, never cut.
function fitText(e){
  if(!e.isConnected||e.clientWidth<=0||e.scrollWidth<=e.clientWidth+1)return;
  const inner=document.createElement("span");inner.className="fit";
  while(e.firstChild)inner.appendChild(e.firstChild);
  e.appendChild(inner);
  const r=e.clientWidth/inner.offsetWidth;
  if(r<1){inner.style.transform="scaleX("+r.toFixed(3)+")";}
}
function place(e,l,t,w,h){e.style.left=l+"px";e.style.top=t+"px";e.style.width=Math.max(0,w)+"px";e.style.height=Math.max(0,h)+"px";}
function label(t){return t.replace(/&(.)/g,"$1");}
// A text with its mnemonic letter underlined ("&&" is a plain ampersand).
function labelInto(e,t){
  e.textContent="";
  for(let i=0;i<t.length;i++){
    if(t[i]==="&"&&i+1<t.length){
      i++;
      if(t[i]==="&"){e.appendChild(document.createTextNode("&"));continue;}
      const u=el("u",null,e);u.textContent=t[i];continue;
    }
    e.appendChild(document.createTextNode(t[i]));
  }
}
// Mouse events with client coordinates of the window under the pointer.
function mouseTarget(e,hwnd,originOf){
  const act=(ev,a)=>e.addEventListener(ev,(x)=>{
    if(x.button!==0&&ev!=="mousemove")return;
    const o=originOf();const b=screenEl.getBoundingClientRect();
    send({type:"mouse",action:a,hwnd:hwnd,x:Math.round(x.clientX-b.left-o.x),y:Math.round(x.clientY-b.top-o.y)});
    if(ev==="mousedown"){screenEl.focus();x.preventDefault();}
    x.stopPropagation();
  });
  act("mousedown","down");act("mouseup","up");act("dblclick","dblclick");
  e.addEventListener("mousemove",(x)=>{if(x.buttons&1){const o=originOf();const b=screenEl.getBoundingClientRect();
    send({type:"mouse",action:"move",hwnd:hwnd,x:Math.round(x.clientX-b.left-o.x),y:Math.round(x.clientY-b.top-o.y)});}});
}
let popupAt=null;  // {hwnd,position}: the open popup, drawn again from every newer snapshot
let popupHot=-1;  // the item the keyboard is on
let menuMode=null;  // {hwnd,index}: the menu bar the keyboard is in (Alt, F10)
let running=false;
let lastCopied=null;  // the clipboard text the browser was last given
function closePopup(){if(popup){popup.remove();popup=null;}popupAt=null;popupHot=-1;
  document.querySelectorAll(".menubar span.open").forEach(s=>s.classList.remove("open"));}
// One item of a popup is highlighted, the pointer's or the keyboard's, whichever moved last.
// Only a move of the pointer counts: a popup drawn again under a pointer at rest
// leaves the highlight where the keyboard put it.
let pointerAt="";
function hotOnHover(d,index){
  d.addEventListener("mousemove",(x)=>{const at=x.screenX+","+x.screenY;if(!popup||at===pointerAt)return;pointerAt=at;
    popupHot=index;popup.items.forEach((y,i)=>y.el.classList.toggle("hot",i===index));});
}
function findTop(hwnd){return snap?snap.windows.find(w=>w.hwnd===hwnd):null;}
// The popup shows the states its owner set on WM_INITMENUPOPUP: it is drawn
// again whenever a snapshot newer than the one it was opened on arrives.
function fillPopup(){
  if(!popupAt||!popup)return;
  const w=findTop(popupAt.hwnd);if(!w||!w.menu[popupAt.position]){closePopup();return;}
  popup.textContent="";popup.items=[];
  // The items' states are the owner's once it has had WM_INITMENUPOPUP for this opening.
  if((w.menuInits||0)<=popupAt.inits){popup.style.visibility="hidden";return;}
  popup.style.visibility="";
  for(const c of w.menu[popupAt.position].children){
    if(c.separator){el("hr",null,popup);continue;}
    const d=el("div","item"+(c.grayed?" gray":"")+(popup.items.length===popupHot?" hot":""),popup);
    hotOnHover(d,popup.items.length);popup.items.push({el:d,text:c.text});
    const parts=c.text.split("\t");
    const t=el("span","text",d);labelInto(t,(c.checked?"\u2713 ":"")+parts[0]);
    if(parts[1]){const k=el("span","key",d);k.textContent=parts[1];}
    d.onmousedown=(x)=>{x.stopPropagation();x.preventDefault();if(c.grayed||c.children.length)return;
      closePopup();menuMode=null;send({type:"menuChoose",hwnd:w.hwnd,id:c.id});screenEl.focus();};
  }
}
// The keyboard in the menus: Alt alone or F10 enters the active window's menu
// bar, Alt+letter opens a popup by its mnemonic, arrows move, Enter or the
// underlined letter chooses, Esc steps back out.
function mnemonicOf(t){const m=/&([^&])/.exec(t||"");return m?m[1].toLowerCase():null;}
function menuWindow(){
  if(!snap||running)return null;
  const w=snap.windows.find(x=>x.visible);
  return w&&w.enabled&&!w.minimized&&w.menu.length?w:null;
}
function barSpan(hwnd,i){return screenEl.querySelectorAll('.win[data-hwnd="'+hwnd+'"] .menubar > span')[i];}
function openByKeyboard(w,i){
  menuMode={hwnd:w.hwnd,index:i};
  const span=barSpan(w.hwnd,i);
  if(span&&w.menu[i].children.length){openPopup(w,i,span);popupHot=0;fillPopup();}
}
function leaveMenus(){closePopup();menuMode=null;render();}
// The script editor's text has the keyboard focus.
function scriptHasKeyboard(){
  const walk=(ws)=>{for(const w of ws){if(w.class&&w.class.toLowerCase()==="edit"&&w.focused&&w.style&4)return true;if(w.children&&walk(w.children))return true;}return false;};
  return !!snap&&snap.windows.some(w=>w.class==="QuilmarkClass"&&w.visible&&walk(w.children||[]));
}
// Alt+Space opens the active window's control menu; in it the arrows, Enter,
// the underlined letters and Esc work as in a menu.
function openControlMenuByKey(){
  const w=snap&&snap.windows.find(x=>x.visible);if(!w||!w.enabled||running)return false;
  const e=screenEl.querySelector('.win[data-hwnd="'+w.hwnd+'"]');if(!e)return false;
  const box=e.querySelector(w.minimized?".pic":".sysbox");if(!box)return false;
  const s=screenEl.getBoundingClientRect(),b=box.getBoundingClientRect();
  if(w.minimized)openControlMenu(w,b.left-s.left,b.top-s.top,true);else openControlMenu(w,b.left-s.left,b.bottom-s.top,false);
  return true;
}
function controlMenuKey(e){
  const items=popup.items;
  const choose=(it)=>{if(it)it.el.dispatchEvent(new MouseEvent("mousedown",{bubbles:true}));};
  if(e.key==="Escape"||e.key==="Alt"){closePopup();altAlone=false;render();return true;}
  if((e.key==="ArrowDown"||e.key==="ArrowUp")&&items.length){
    popupHot=popupHot<0?(e.key==="ArrowUp"?items.length-1:0):(popupHot+(e.key==="ArrowUp"?items.length-1:1))%items.length;
    items.forEach((x,i)=>x.el.classList.toggle("hot",i===popupHot));return true;}
  if(e.key==="Enter"){choose(items[popupHot]);return true;}
  if(/^Key[A-Z]$/.test(e.code)){choose(items.find(x=>mnemonicOf(x.text)===e.code.slice(3).toLowerCase()));return true;}
  return true;  // the menu has the keyboard
}
function menuKey(e){
  if(popup&&popup.sys)return controlMenuKey(e);
  if(e.altKey&&!e.ctrlKey&&e.code==="Space"&&!menuMode&&openControlMenuByKey())return true;
  const w=menuWindow();
  // A popup opened by the mouse has the keyboard too: Esc, the arrows, letters.
  if(!menuMode&&popup&&popupAt)menuMode={hwnd:popupAt.hwnd,index:popupAt.position};
  if(!menuMode){
    if(!w)return false;
    // F10 is the designer's way into its menus; in the script editor every
    // function key but F1 and F5 does nothing (Alt still opens the menu).
    if(e.key==="F10"){if(scriptHasKeyboard())return false;menuMode={hwnd:w.hwnd,index:0};render();return true;}
    if(e.altKey&&!e.ctrlKey&&/^Key[A-Z]$/.test(e.code)){
      const letter=e.code.slice(3).toLowerCase();
      const i=w.menu.findIndex(m=>mnemonicOf(m.text)===letter);
      if(i<0)return false;
      openByKeyboard(w,i);return true;
    }
    return false;
  }
  const mw=findTop(menuMode.hwnd);
  if(!mw||!mw.enabled){leaveMenus();return false;}
  const n=mw.menu.length;
  if(e.key==="Escape"){if(popup){closePopup();render();}else leaveMenus();return true;}
  if(e.key==="ArrowLeft"||e.key==="ArrowRight"){
    const i=(menuMode.index+(e.key==="ArrowLeft"?n-1:1))%n;
    if(popup)openByKeyboard(mw,i);else{menuMode.index=i;render();}
    return true;
  }
  const items=popup&&popup.items?popup.items:[];
  if(!popup&&(e.key==="ArrowDown"||e.key==="Enter")){openByKeyboard(mw,menuMode.index);return true;}
  if(popup&&(e.key==="ArrowDown"||e.key==="ArrowUp")&&items.length){
    popupHot=(popupHot+(e.key==="ArrowUp"?items.length-1:1))%items.length;fillPopup();return true;
  }
  if(popup&&e.key==="Enter"){
    const it=items[popupHot];
    if(it)it.el.dispatchEvent(new MouseEvent("mousedown",{bubbles:true}));
    return true;
  }
  if(/^Key[A-Z]$/.test(e.code)||/^Digit[0-9]$/.test(e.code)){
    const letter=e.code.slice(e.code.startsWith("Key")?3:5).toLowerCase();
    if(popup){
      const it=items.find(x=>mnemonicOf(x.text)===letter);
      if(it)it.el.dispatchEvent(new MouseEvent("mousedown",{bubbles:true}));
    } else {
      const i=mw.menu.findIndex(m=>mnemonicOf(m.text)===letter);
      if(i>=0)openByKeyboard(mw,i);
    }
    return true;
  }
  // Alt or F10 again leaves the menus (and Alt's release does not enter them anew).
  if(e.key==="Alt"||e.key==="F10"){leaveMenus();altAlone=false;return true;}
  return true;  // the menus have the keyboard
}
let altAlone=false;
function openPopup(w,i,span){
  closePopup();
  withBrowserClipboard(()=>send({type:"menuOpen",hwnd:w.hwnd,position:i}));
  span.classList.add("open");
  popup=el("div","popup",screenEl);
  popupAt={hwnd:w.hwnd,position:i,inits:w.menuInits||0};
  const b=span.getBoundingClientRect(),s=screenEl.getBoundingClientRect();
  popup.style.left=(b.left-s.left)+"px";popup.style.top=(b.bottom-s.top)+"px";
  fillPopup();
}
screenEl.addEventListener("mousedown",()=>{closePopup();menuMode=null;});
// A text's lines, split once for the drawing and the typing field alike.
let linesOfText=null,linesOfLines=[];
function linesOf(text){
  if(text!==linesOfText){linesOfText=text;linesOfLines=text.split("\r\n");}
  return linesOfLines;
}
function offsetToLineCol(lines,off){
  let n=0;
  for(let i=0;i<lines.length;i++){const len=lines[i].length;if(off<=n+len)return [i,off-n];n+=len+2;}
  return [lines.length-1,lines[lines.length-1].length];
}
// A Windows 3.1 scroll bar: two arrow buttons and a thumb on a gray track.
function drawScrollBar(g,x,y,w,h,vertical,at){
  g.fillStyle="#c0c0c0";g.fillRect(x,y,w,h);
  g.strokeStyle="#000";g.lineWidth=1;g.strokeRect(x+0.5,y+0.5,w-1,h-1);
  const button=(bx,by,dir)=>{
    g.fillStyle="#c0c0c0";g.fillRect(bx,by,16,16);g.strokeStyle="#000";g.strokeRect(bx+0.5,by+0.5,15,15);
    g.fillStyle="#fff";g.fillRect(bx+1,by+1,13,1);g.fillRect(bx+1,by+1,1,13);
    g.fillStyle="#808080";g.fillRect(bx+1,by+14,14,1);g.fillRect(bx+14,by+1,1,14);
    if(dir==="thumb")return;
    g.fillStyle="#000";g.beginPath();const cx=bx+8,cy=by+8;
    if(dir==="up"){g.moveTo(cx-4,cy+2);g.lineTo(cx+4,cy+2);g.lineTo(cx,cy-2);}
    else if(dir==="down"){g.moveTo(cx-4,cy-2);g.lineTo(cx+4,cy-2);g.lineTo(cx,cy+2);}
    else if(dir==="left"){g.moveTo(cx+2,cy-4);g.lineTo(cx+2,cy+4);g.lineTo(cx-2,cy);}
    else {g.moveTo(cx-2,cy-4);g.lineTo(cx-2,cy+4);g.lineTo(cx+2,cy);}
    g.fill();};
  if(vertical){button(x,y,"up");button(x,y+h-16,"down");if(h>=48)button(x,y+16+Math.round((h-48)*at),"thumb");}
  else{button(x,y,"left");button(x+w-16,y,"right");if(w>=48)button(x+16+Math.round((w-48)*at),y,"thumb");}
}
// An edit control draws into a canvas that it keeps while only its text,
// selection, caret or scrolling change: each row remembers what it shows,
// and only rows that would show something else are drawn again.
function drawEdit(c,w,parent){
  const cv=el("canvas","child edit",parent);cv.dataset.hwnd=w.hwnd;
  const width=w.rect[2]-w.rect[0],height=w.rect[3]-w.rect[1];
  const ins=insets(w,false);
  paintEdit(cv,w);
  // The wheel and the vertical bar scroll the text.
  cv.addEventListener("wheel",(ev)=>{ev.preventDefault();
    const n=Math.max(1,Math.round(Math.abs(ev.deltaY)/40));send({type:"scroll",hwnd:w.hwnd,lines:ev.deltaY<0?-n:n});},{passive:false});
  // Presses on the bar are the bar's: none of them reaches the text as a click.
  const onBar=(ev)=>{const b=cv.getBoundingClientRect();return (w.style&WS_VSCROLL)&&ev.clientX-b.left>=width-ins.r;};
  for(const t of ["mouseup","dblclick","mousemove"])cv.addEventListener(t,(ev)=>{if(onBar(ev))ev.stopImmediatePropagation();},true);
  cv.addEventListener("mousedown",(ev)=>{
    if(!onBar(ev)||ev.button!==0)return;
    const b=cv.getBoundingClientRect(),y=ev.clientY-b.top,now=cv.qmEdit,lines=cv.qmLineCount;
    ev.stopImmediatePropagation();ev.preventDefault();screenEl.focus();
    const barH=height-((w.style&WS_HSCROLL)?16:0),page=Math.max(1,Math.floor((barH)/CH)-1);
    const thumb=16+(barH-48)*(lines>1?now.firstVisibleLine/(lines-1):0);
    const lines_=y<16?-1:y>=barH-16?1:y<thumb?-page:y>thumb+16?page:0;
    if(lines_)send({type:"scroll",hwnd:w.hwnd,lines:lines_});
  },true);
  return cv;
}
function paintEdit(cv,w){
  const width=w.rect[2]-w.rect[0],height=w.rect[3]-w.rect[1];
  // Drawn at the display's own resolution, so text stays crisp on a 2x screen.
  const dpr=Math.max(1,Math.round(window.devicePixelRatio||1));
  const stops=w.tabStops||[];
  // What every row depends on: a change here draws the whole control afresh.
  const frame=[width,height,dpr,w.style,w.scrollX,stops.join(",")].join(" ");
  const g=cv.getContext("2d");
  const wiped=cv.qmFrame!==frame;  // then every row is drawn on a bitmap already clear
  if(wiped){
    cv.qmFrame=frame;cv.qmRows=[];cv.qmBars=null;
    // A new size takes a new bitmap; anything else (a scroll to the side)
    // only wipes the one it has, which is much cheaper.
    const bw=Math.max(1,width)*dpr,bh=Math.max(1,height)*dpr;
    if(cv.width!==bw||cv.height!==bh){cv.width=bw;cv.height=bh;}
    else{g.setTransform(1,0,0,1,0,0);g.clearRect(0,0,bw,bh);}
  }
  cv.qmEdit=w;
  g.setTransform(dpr,0,0,dpr,0,0);
  g.font="13px monospace";g.textBaseline="top";
  if(cellSpacing===null)cellSpacing=CW-g.measureText("M").width;
  g.letterSpacing=cellSpacing+"px";
  const ins=insets(w,false);
  const textW=width-ins.r,textH=height-ins.b;  // the text stays off the scroll bars
  const lines=linesOf(w.text);
  cv.qmLineCount=lines.length;
  const [sl,sc]=offsetToLineCol(lines,Math.min(w.selStart,w.selEnd));
  const [el_,ec]=offsetToLineCol(lines,Math.max(w.selStart,w.selEnd));
  const [cl,cc]=offsetToLineCol(lines,w.caret);
  const rows=Math.ceil(height/CH)+1;
  // Tabs advance to the control's own tab stops, so a click lands where the text is drawn.
  const nextStop=(x)=>{for(const s of stops)if(s>x)return s;
    const last=stops.length?stops[stops.length-1]:64,step=stops.length>1?last-stops[stops.length-2]:last;
    return last+Math.ceil((x+1-last)/step)*step;};
  for(let r=0;r<rows;r++){
    const li=w.firstVisibleLine+r,y=ins.t+r*CH;
    const text=li<lines.length?lines[li]:null;
    const from=li===sl?sc:(li>sl?0:Infinity),to=li===el_?ec:(li<el_?(text===null?0:text.length)+1:-1);
    const inSel=li>=sl&&li<=el_,caretAt=w.focused&&li===cl?cc:-1;
    const shown=text===null?"":(inSel?from+"-"+to:"")+"|"+caretAt+"|"+text;
    if(cv.qmRows[r]===shown)continue;
    cv.qmRows[r]=shown;
    // Each row is drawn within its own band only, so drawing one row again
    // leaves exactly what drawing them all would.
    const bandH=Math.min(CH,textH-y);
    if(bandH<=0)continue;
    g.save();g.beginPath();g.rect(0,y,textW,bandH);g.clip();
    if(!wiped)g.clearRect(0,y,textW,bandH);
    if(text!==null){
      // Runs of characters between tabs and selection edges are drawn whole,
      // spaced out to the control's character cells.
      let cx=0,caretX=0,k=0;
      while(k<=text.length){
        if(k===cc)caretX=cx;
        const x=ins.l+cx-w.scrollX;
        if(x>width)break;
        const selected=inSel&&k>=from&&k<to;
        if(k<text.length&&text[k]==="\t"){
          const next=nextStop(cx);
          if(selected){g.fillStyle="#000080";g.fillRect(x,y,next-cx,CH);}
          cx=next;k++;continue;
        }
        let end=k+1;
        while(end<text.length&&text[end]!=="\t"&&(inSel&&end>=from&&end<to)===selected&&end!==cc)end++;
        const n=end-k;
        if(selected){g.fillStyle="#000080";g.fillRect(x,y,n*CW,CH);}
        if(k<text.length){g.fillStyle=selected?"#fff":"#000";g.fillText(text.slice(k,Math.min(end,text.length)),x,y+1);}
        cx+=n*CW;k=end;
      }
      if(caretAt>=0){g.fillStyle="#000";g.fillRect(ins.l+caretX-w.scrollX,y,1,CH);}
    }
    g.restore();
  }
  const bars=w.firstVisibleLine+"/"+lines.length;
  if(cv.qmBars===bars)return;
  cv.qmBars=bars;
  if(w.style&WS_VSCROLL)drawScrollBar(g,width-ins.r,0,16,height-((w.style&WS_HSCROLL)?16:0),true,
    lines.length>1?w.firstVisibleLine/(lines.length-1):0);
  if(w.style&WS_HSCROLL)drawScrollBar(g,0,height-ins.b,width-((w.style&WS_VSCROLL)?16:0),16,false,0);
}
// The system's stock icons a message box names by number, drawn as the
// system draws them: a red stop disc with a white cross, a yellow disc with
// "!", a white balloon with "?", and a white balloon with a blue "i".
const STOCK_ICONS={"32513":"stop","32514":"question","32515":"exclamation","32516":"information"};
function drawStockIcon(g,name){
  const disc=(fill)=>{g.beginPath();g.arc(16,16,14,0,2*Math.PI);g.fillStyle=fill;g.fill();
    g.lineWidth=2;g.strokeStyle="#000";g.stroke();};
  const balloon=()=>{g.beginPath();g.ellipse(16,13,14,11,0,0,2*Math.PI);g.moveTo(8,21);g.lineTo(5,31);g.lineTo(15,24);
    g.fillStyle="#fff";g.fill();g.lineWidth=2;g.strokeStyle="#000";g.stroke();};
  const glyph=(t,colour,y)=>{g.fillStyle=colour;g.font="bold 20px serif";g.textAlign="center";g.textBaseline="middle";
    g.fillText(t,16,y);};
  if(name==="stop"){disc("#ff0000");g.lineWidth=4;g.strokeStyle="#fff";g.lineCap="square";g.beginPath();
    g.moveTo(10,10);g.lineTo(22,22);g.moveTo(22,10);g.lineTo(10,22);g.stroke();}
  else if(name==="exclamation"){disc("#ffff00");glyph("!","#000",17);}
  else if(name==="question"){balloon();glyph("?","#0000ff",14);}
  else if(name==="information"){balloon();glyph("i","#0000ff",14);}
}
// A list box: a sunken white box of rows from its top row, the selected one
// highlighted, and its scroll bar; clicks go to the control, which finds the
// row (or the bar's part) under the pointer.
function drawListBox(w,parent){
  const e=el("div","child listbox",parent),h=w.itemHeight||16,items=w.items||[];
  const rows=el("div","rows",e);if(w.style&WS_VSCROLL){rows.style.right="16px";const bar=el("div","lbbar",e);
    el("div","up",bar);el("div","down",bar);}
  for(let i=w.topItem||0,y=0;i<items.length&&y<w.rect[3]-w.rect[1];i++,y+=h){
    const r=el("div","row"+(i===w.currentItem?" sel":""),rows);r.style.top=y+"px";r.style.height=h+"px";r.style.lineHeight=h+"px";
    r.textContent=items[i];r.dataset.row=String(i);}
  // The wheel moves the rows, as on an edit control.
  e.addEventListener("wheel",(ev)=>{ev.preventDefault();
    const n=Math.max(1,Math.round(Math.abs(ev.deltaY)/40));send({type:"scroll",hwnd:w.hwnd,lines:ev.deltaY<0?-n:n});},{passive:false});
  return e;
}
// A drop-down list: its current item and the drop button; open, its list of
// rows lies below it, and a click there goes to the control, below its box.
function drawComboBox(w,parent,originX,originY){
  const e=el("div","child combobox",parent),h=w.itemHeight||16,items=w.items||[];
  el("span","cur"+(w.focused?" sel":""),e).textContent=w.text;el("div","drop",e);
  if(w.dropped){
    const list=el("div","child combolist",parent),n=Math.max(1,Math.min(items.length,8)),top=w.topItem||0;
    for(let i=top;i<items.length&&i<top+n;i++){const r=el("div","row"+(i===w.currentItem?" sel":""),list);
      r.style.height=h+"px";r.style.lineHeight=h+"px";r.textContent=items[i];r.dataset.row=String(i);}
    const ins=insets(w,false),bottom=w.rect[1]+ins.t+(w.rect[3]-w.rect[1]-ins.t-ins.b);
    place(list,w.rect[0]-originX,bottom-originY,w.rect[2]-w.rect[0],n*h+2);
    mouseTarget(list,w.hwnd,()=>({x:w.rect[0]+ins.l,y:w.rect[1]+ins.t}));
  }
  return e;
}
function drawChild(w,parent,originX,originY){
  if(!w.visible)return;
  const cls=w.class.toLowerCase(),kind=w.style&0x0F;
  let e;
  if(cls==="edit"){e=drawEdit(null,w,parent);}
  else if(cls==="listbox"){e=drawListBox(w,parent);}
  else if(cls==="combobox"){e=drawComboBox(w,parent,originX,originY);}
  else if(cls==="button"){
    if(kind===7){e=el("div","child group",parent);e.textContent=" "+label(w.text);}
    else if(kind===2||kind===3||kind===5||kind===6||kind===4||kind===9){
      // As the system draws them: an X in a checked box (gray for the third
      // state), a black dot in a chosen option button.
      e=el("div","child check",parent);const radio=kind===4||kind===9,c=w.checked||0;
      const m=el("span","mark "+(radio?"radio":"box")+(c===1?" on":c===2?" mixed":""),e);
      e.dataset.checked=String(c);m.setAttribute("aria-hidden","true");labelInto(el("span",null,e),w.text);}
    else{e=el("div","child button"+(kind===1?" default":""),parent);e.textContent=label(w.text);}
  } else if(cls==="static"&&(w.style&0x0F)===3&&ICONS[w.text]){
    // An icon static names its icon by number: drawn from the icon's pixels.
    const ic=ICONS[w.text];e=el("canvas","child icon",parent);e.width=ic.rows[0].length;e.height=ic.rows.length;
    const g=e.getContext("2d");
    ic.rows.forEach((row,y)=>{for(let x=0;x<row.length;x++){const c=ic.palette[row[x]];if(c){g.fillStyle=c;g.fillRect(x,y,1,1);}}});
    e.dataset.icon=w.text;
  } else if(cls==="static"&&(w.style&0x0F)===3&&STOCK_ICONS[w.text]){
    e=el("canvas","child icon",parent);e.width=32;e.height=32;
    drawStockIcon(e.getContext("2d"),STOCK_ICONS[w.text]);
    e.dataset.icon=w.text;e.dataset.iconName=STOCK_ICONS[w.text];
  } else if(cls==="static"){e=el("div","child static",parent);labelInto(e,w.text);
    if((w.style&3)===1)e.style.textAlign="center";else if((w.style&3)===2)e.style.textAlign="right";}
  else {e=el("div","child",parent);e.style.border="1px solid #000";e.textContent=w.text;}
  if(!w.enabled)e.classList.add("disabled");
  if(w.focused&&cls!=="edit")e.classList.add("focused");
  place(e,w.rect[0]-originX,w.rect[1]-originY,w.rect[2]-w.rect[0],w.rect[3]-w.rect[1]);
  if(cls!=="edit"&&cls!=="listbox"&&cls!=="combobox")fitLater.push(e);
  const ins=insets(w,false);
  mouseTarget(e,w.hwnd,()=>({x:w.rect[0]+ins.l,y:w.rect[1]+ins.t}));
  for(const c of w.children)drawChild(c,parent,originX,originY);
}
// The designer's controls on a form: drawn in file order, so a container's
// controls come over it; a click picks one (Ctrl toggles it in the selection).
const CTL_STYLE={commandbutton:"cmd",textbox:"txt",label:"lbl",frame:"frm",checkbox:"chk",optionbutton:"chk",
  picturebox:"pic",image:"img",shape:"shp",listbox:"lst",combobox:"cbo",filelistbox:"lst",dirlistbox:"lst",
  drivelistbox:"cbo",hscrollbar:"scr",vscrollbar:"scr v",timer:"tmr"};
// A container shows what it holds only within itself, as a frame or picture
// box clips its controls: the rectangle each control may show in, through
// all its containers.
function clipOf(d,byId){
  let c=null;
  for(let k=byId.get(d.container),n=0;k&&n<64;k=byId.get(k.container),n++){
    const r=k.rect;c=c?[Math.max(c[0],r[0]),Math.max(c[1],r[1]),Math.min(c[2],r[2]),Math.min(c[3],r[3])]:r.slice();}
  return c;
}
// The faces a browser may lack are drawn with the nearest it has: the
// system's sans serif faces (MS Sans Serif, System, Small Fonts, ...) with
// Arial or Liberation Sans, fixed-pitch ones with Courier New or Liberation
// Mono, serif ones with Times New Roman or Liberation Serif.
function fontFamily(name){
  const n=name.toLowerCase(),face='"'+name.replace(/["\\]/g,"")+'",';
  if(/courier|fixedsys|terminal|mono|console/.test(n))return face+'"Courier New","Liberation Mono",monospace';
  if(/serif|times|roman|georgia|garamond|bookman|palatino/.test(n)&&!/sans/.test(n))
    return face+'"Times New Roman","Liberation Serif",serif';
  return face+'Arial,"Liberation Sans",Helvetica,sans-serif';
}
// A control's font, caption layout, frame and enabled look, as the designer draws them.
function applyLook(e,d,st){
  const f=d.font;
  if(f&&st!=="other"&&st!=="icon"){
    e.style.fontFamily=fontFamily(f.name);e.style.fontSize=f.size+"pt";e.style.lineHeight="normal";
    e.style.fontWeight=f.bold?"bold":"normal";e.style.fontStyle=f.italic?"italic":"normal";
    e.style.textDecoration=[f.underline?"underline":"",f.strikethru?"line-through":""].join(" ").trim()||"none";
  }
  if(d.align){e.classList.add(d.align===1?"right":"center");}
  if(st==="lbl"&&d.wrap)e.classList.add("wrap");
  if(d.border===0)e.classList.add("noborder");
  else if(d.border===1)e.classList.add("border");
  e.classList.add(d.threeD?"d3":"flat");
  if(d.transparent)e.classList.add("clear");
  if(d.enabled===false)e.classList.add("off");
}
// One control of a form: its elements (the control, and its handles when it
// is selected), drawn at `z` in the form's drawing order.
function drawDecoration(w,d,z,client,byId){
  const k=d.kind.toLowerCase(),st=CTL_STYLE[k]||"other",r=d.rect;
  const caption=(t,into)=>{if(d.mnemonic===false)into.textContent=t;else labelInto(into,t);};
  let e;
  if(k==="line"){
    e=el("div","ctl line",client);e.dataset.id=d.id;
    const dx=r[2]-r[0],dy=r[3]-r[1];
    place(e,r[0],r[1],Math.max(1,Math.hypot(dx,dy)),0);
    e.style.transform="rotate("+Math.atan2(dy,dx)+"rad)";
  } else {
    // A timer is always drawn as its clock, as the designer shows it.
    const shown=d.visible||st==="tmr";
    e=el("div","ctl "+(shown?st:"icon"),client);e.dataset.name=d.name;e.dataset.id=d.id;
    place(e,r[0],r[1],r[2]-r[0],r[3]-r[1]);
    if(!shown)e.textContent=d.kind;
    else if(st==="frm"){caption(d.caption,el("span",null,e));}
    else if(st==="chk"){const c=d.checked||0;e.dataset.checked=String(c);
      el("span","mark "+(k==="optionbutton"?"radio":"box")+(c===1?" on":c===2?" mixed":""),e);
      caption(d.caption,el("span","text",e));}
    else if(st==="cmd"){caption(d.caption,el("span","text",e));}
    else if(st==="lbl")caption(d.caption,e);
    else if(st==="txt"||st==="cbo")e.textContent=d.caption;
    else if(st==="other"||st==="pic"||st==="img")e.title=d.kind+" "+d.name;
    // A control the designer knows only by name shows it within its own rectangle.
    if(st==="other")el("span","name",e).textContent=d.name;
    // Its picture from the form's side file, at the top left, or filling it when stretched.
    if(shown&&d.picture){const im=el("img","picture",e);im.src=d.picture;im.alt="";im.draggable=false;
      im.style.cssText="position:absolute;left:0;top:0;pointer-events:none"+(d.stretch?";width:100%;height:100%":"");}
    if(shown)applyLook(e,d,st);
  }
  e.style.zIndex=z;
  // Its colours as its file gives them (a frame's caption stands on the same
  // colour); a command button is the button face whatever its BackColor says,
  // a transparent label shows what is under it.
  if(d.back&&k!=="line"&&st!=="cmd"&&!d.transparent){e.style.backgroundColor=d.back;const cap=st==="frm"?e.querySelector("span"):null;if(cap)cap.style.backgroundColor=d.back;}
  else if(st==="frm"&&w.back){const cap=e.querySelector("span");if(cap)cap.style.backgroundColor=w.back;}  // on the form's colour
  if(d.fore)e.style.color=d.fore;
  const c=k!=="line"&&d.container?clipOf(d,byId):null;
  if(c&&(c[0]>r[0]||c[1]>r[1]||c[2]<r[2]||c[3]<r[3]))
    e.style.clipPath="inset("+Math.max(0,c[1]-r[1])+"px "+Math.max(0,r[2]-c[2])+"px "+Math.max(0,r[3]-c[3])+"px "+Math.max(0,c[0]-r[0])+"px)";
  e.addEventListener("mousedown",(x)=>{
    if(x.button!==0)return;
    x.stopPropagation();x.preventDefault();closePopup();screenEl.focus();
    if(runMode()){send({type:"sysCommand",hwnd:w.hwnd,command:"activate"});return;}  // the program's form: no design edits
    // Controls are drawn again one by one, so the window's latest tree is looked up here.
    const now=findTop(w.hwnd)||w;
    if(toolClass){formBandStart(x,now,client);return;}  // a tool draws over controls too
    // Ctrl and a drag on a frame's or picture box's own area: a band that selects inside it.
    if(x.ctrlKey&&(st==="frm"||st==="pic")){formBandStart(x,now,client,{id:d.id,x:r[0],y:r[1]});return;}
    send({type:"select",hwnd:w.hwnd,control:d.id,add:x.ctrlKey});
    if(!x.ctrlKey&&k!=="line")ctlDragStart(x,e,null,now,d);
  });
  if(d.selected){
    const xs=k==="line"?[r[0],r[2]]:[r[0],(r[0]+r[2])/2,r[2]],ys=k==="line"?[r[1],r[3]]:[r[1],(r[1]+r[3])/2,r[3]];
    xs.forEach((gx,a)=>ys.forEach((gy,b)=>{
      if(k==="line"?a!==b:(a===1&&b===1))return;
      const g=el("div","grab",client);place(g,Math.round(gx)-3,Math.round(gy)-3,6,6);g.dataset.for=d.id;
      if(k!=="line"){g.classList.add("h");g.addEventListener("mousedown",(x)=>{if(x.button!==0)return;
        x.stopPropagation();x.preventDefault();closePopup();screenEl.focus();ctlDragStart(x,e,[a,b],findTop(w.hwnd)||w,d);});}}));
  }
}
function drawDecorations(w,client){
  const byId=new Map(w.decorations.map(d=>[d.id,d]));
  w.decorations.forEach((d,i)=>drawDecoration(w,d,i+1,client,byId));
}
// Direct editing on a form: a control dragged moves the selection, a handle
// sizes it; the host hears of it once, in twips, when the button comes up
// (the designer snaps it to the grid unless Alt was held).
const TWIPS=15;
// A container goes with what it holds: the controls inside it (at any depth)
// follow the outline live, as they will stand after the drop. The page's
// elements may be drawn again from a newer snapshot during the drag, so they
// are found by their ids each time.
let ctlDrag=null;
function ctlDragStart(x,e,handle,w,dec){
  const inside=new Set([dec.id]);
  for(let grew=true;grew;){grew=false;
    for(const o of w.decorations)if(o.container&&inside.has(o.container)&&!inside.has(o.id)){inside.add(o.id);grew=true;}}
  ctlDrag={w:w,e:e,id:dec.id,inside:inside,handle:handle,sx:x.clientX,sy:x.clientY,left:e.offsetLeft,top:e.offsetTop,
    width:e.offsetWidth,height:e.offsetHeight,moved:false,last:null,client:e.parentElement.getBoundingClientRect()};
}
// The drag's outline and its contents at the pointer's last place.
let ctlDrop=null;  // a drop shown until the snapshot after it comes
function ctlDragShow(){
  const d=ctlDrag||(ctlDrop&&snap&&snap.serial===ctlDrop.serial?ctlDrop:null);if(!d||!d.moved||!d.last)return;
  const win=screenEl.querySelector('.win[data-hwnd="'+d.w.hwnd+'"]');if(!win)return;
  const p=ctlDragged(d,d.last);
  for(const id of d.inside){
    const t=(p.mx||p.my)?p.mx+"px "+p.my+"px":"";
    for(const e of win.querySelectorAll('.ctl[data-id="'+id+'"]')){e.style.translate=t;
      if(id===d.id)e.style.clipPath="";  // the outline shows whole wherever it goes
      if(id===d.id&&d.handle){e.style.width=Math.max(1,d.width+p.dw)+"px";e.style.height=Math.max(1,d.height+p.dh)+"px";}}
    // The handles stay on the control while it moves; a size shows them again after the drop.
    for(const g of win.querySelectorAll('.grab[data-for="'+id+'"]')){g.style.translate=d.handle?"":t;
      g.style.visibility=d.handle?"hidden":"";}
  }
}
function ctlDragged(d,ev){
  const dx=ev.clientX-d.sx,dy=ev.clientY-d.sy,h=d.handle;
  if(!h)return {mx:dx,my:dy,dw:0,dh:0};
  return {mx:h[0]===0?dx:0,my:h[1]===0?dy:0,dw:h[0]===2?dx:h[0]===0?-dx:0,dh:h[1]===2?dy:h[1]===0?-dy:0};
}
// Both are taken before anything on the page can keep them to itself.
window.addEventListener("mousemove",(ev)=>{if(!ctlDrag)return;if(!(ev.buttons&1)){ctlDrag=null;return;}
  const d=ctlDrag;
  if(Math.abs(ev.clientX-d.sx)+Math.abs(ev.clientY-d.sy)>2)d.moved=true;
  if(!d.moved)return;
  d.last={clientX:ev.clientX,clientY:ev.clientY};ctlDragShow();},true);
window.addEventListener("mouseup",(ev)=>{if(!ctlDrag)return;const d=ctlDrag;ctlDrag=null;
  if(!d.moved)return;const p=ctlDragged(d,ev),free=ev.altKey;
  d.last={clientX:ev.clientX,clientY:ev.clientY};d.serial=snap?snap.serial:-1;ctlDrop=d;
  // Where the pointer lets go names the container the controls go into.
  if(p.mx||p.my)send({type:"tool",hwnd:d.w.hwnd,op:"move",dx:p.mx*TWIPS,dy:p.my*TWIPS,free:free,
    ...(d.handle?{}:{x:(ev.clientX-d.client.left)*TWIPS,y:(ev.clientY-d.client.top)*TWIPS})});
  if(p.dw||p.dh)send({type:"tool",hwnd:d.w.hwnd,op:"size",dw:p.dw*TWIPS,dh:p.dh*TWIPS,free:free});
  render();},true);
// The designer's tool windows: what they show comes as their decorations.
// An element of theirs keeps the browser's keys and clicks to itself.
function ownInput(e){for(const t of ["keydown","keyup","keypress","copy","cut","paste","mousedown","mouseup","click","dblclick"])
  e.addEventListener(t,(x)=>x.stopPropagation());}
// The properties window: the target and the pick list, then its rows by
// name; a click on a value edits it in place, as its kind wants.
let propEdit=null;  // {prop, input}: the row being edited, kept across redraws
function colorCss(v){const m=/^&H([0-9A-F]{8})&$/i.exec(v);if(!m)return null;const n=parseInt(m[1],16);
  if(n>=0x80000000)return null;return "rgb("+(n&255)+","+((n>>8)&255)+","+((n>>16)&255)+")";}
function drawProperties(w,client){
  const box=el("div","props",client);ownInput(box);
  const ds=w.decorations,target=ds.find(d=>d.kind==="target"),picks=ds.filter(d=>d.kind==="pick");
  const t=el("div","ptarget",box);
  t.textContent=target?(target.depth>1?"("+target.depth+" controls)"+(target.caption?" "+target.caption:""):target.name+"  "+target.caption):"";
  const pick=el("select","ppick",box);
  if(target&&target.depth>1){const o=el("option",null,pick);o.textContent="";o.selected=true;}
  for(const p of picks){const o=el("option",null,pick);o.value=p.id;o.textContent=p.caption;if(p.selected)o.selected=true;}
  pick.onchange=()=>{propEdit=null;send({type:"tool",hwnd:w.hwnd,op:"pick",control:+pick.value});};
  const grid=el("div","pgrid",box);
  for(const d of ds){
    if(!d.kind.startsWith("row:"))continue;
    const kind=d.kind.slice(4),lines=d.caption.split("\n"),shown=lines[0],choices=lines.slice(2);
    const row=el("div","prow",grid);row.dataset.prop=d.name;
    const n=el("div","pname",row);n.textContent=d.name;
    const v=el("div","pval",row);
    const editing=propEdit&&propEdit.prop===d.name;
    if(editing)row.classList.add("on");
    if(kind==="color"){const c=colorCss(lines[1]);if(c){const sw=el("span","swatch",v);sw.style.background=c;}}
    const txt=el("span",null,v);txt.textContent=d.selected?"":shown;
    const commit=(text)=>{propEdit=null;send({type:"tool",hwnd:w.hwnd,op:"edit",property:d.name,text:text});render();};
    if(editing){
      if(!propEdit.input){
        let inp;
        if(kind==="color"){
          // The palette: swatches of the plain colours, then the system colours by name.
          inp=document.createElement("div");inp.className="ppal";inp.tabIndex=-1;
          const plain=(c)=>colorCss(c.slice(c.indexOf("\t")+1))!==null;
          for(const c of [...choices.filter(plain),...choices.filter(c=>!plain(c))]){const tab=c.indexOf("\t"),name=c.slice(0,tab),val=c.slice(tab+1),css=colorCss(val);
            const o=document.createElement("div");o.className=css?"pswatch":"psys";o.title=name;o.dataset.color=val;
            if(css)o.style.background=css;else o.textContent=name;
            o.onmousedown=(x)=>{x.preventDefault();x.stopPropagation();commit(val);};inp.appendChild(o);}
          inp.onkeydown=(x)=>{if(x.key==="Escape"){propEdit=null;render();}};
        } else if(kind==="boolean"||kind==="choice"){
          inp=document.createElement("select");
          const cur=document.createElement("option");cur.textContent=d.selected?"":shown;cur.value="";inp.appendChild(cur);
          for(const c of choices){const o=document.createElement("option");const tab=c.indexOf("\t");
            o.textContent=tab>=0?c.slice(0,tab):c;o.value=tab>=0?c.slice(tab+1):c;inp.appendChild(o);}
          inp.onchange=()=>{if(inp.value!=="")commit(inp.value);};
        } else {
          inp=document.createElement("input");inp.value=d.selected?"":shown;
          inp.onkeydown=(x)=>{if(x.key==="Enter"){x.preventDefault();commit(inp.value);}
            else if(x.key==="Escape"){propEdit=null;render();}};
        }
        // A redraw moves the editor to the new row at once; a blur that
        // leaves it elsewhere ends the edit.
        inp.onblur=()=>setTimeout(()=>{if(propEdit&&propEdit.input===inp&&document.activeElement!==inp){propEdit=null;render();}},0);
        ownInput(inp);propEdit.input=inp;
      }
      txt.remove();v.appendChild(propEdit.input);
      if(propEdit.input.className==="ppal"){row.classList.add("haspal");v.classList.add("haspal");}
      if(document.activeElement!==propEdit.input)propEdit.input.focus();
    }
    row.addEventListener("mousedown",(x)=>{if(x.button!==0||editing)return;x.preventDefault();
      if(kind==="picture"){send({type:"tool",hwnd:w.hwnd,op:"picture",property:d.name});return;}
      if(kind==="font"){fontOpen=true;render();return;}
      propEdit={prop:d.name,input:null};render();});
  }
  if(fontOpen)drawFontDialog(box,ds,w);
}
// The values of the properties window's rows written again in place, when
// only values changed (a control moved by the keys changes its Left) and no
// row is being edited: the window is not built again for them.
function patchPropertyRows(old,w,changed){
  if(propEdit||fontOpen)return false;
  const rows=[];
  for(const i of changed){
    const a=old.w.decorations[i],b=w.decorations[i];
    if(!b.kind.startsWith("row:")||a.kind!==b.kind||a.name!==b.name||a.selected!==b.selected||b.selected)return false;
    const v=old.e.querySelector('.prow[data-prop="'+CSS.escape(b.name)+'"] > .pval');
    if(!v)return false;
    rows.push([v,b]);
  }
  for(const [v,b] of rows){
    const lines=b.caption.split("\n");v.textContent="";
    if(b.kind==="row:color"){const c=colorCss(lines[1]);if(c){const sw=el("span","swatch",v);sw.style.background=c;}}
    el("span",null,v).textContent=lines[0];
  }
  return true;
}
// The fonts dialog: the font's properties together, as one edit. It is made
// once for its target and kept across redraws, so what is being typed in it,
// and where, stays while newer snapshots arrive.
let fontOpen=false,fontEl=null,fontFor=null,fontFocus=null;
function drawFontDialog(box,ds,w){
  const target=ds.find(d=>d.kind==="target"),key=target?target.name+"\n"+target.caption+"\n"+target.depth:"";
  if(fontEl&&fontFor===key){
    box.appendChild(fontEl);
    const f=fontFocus;
    if(f&&fontEl.contains(f)&&document.activeElement!==f){
      const a=f.selectionStart,b=f.selectionEnd,dir=f.selectionDirection;
      f.focus({preventScroll:true});
      if(f.type==="text"&&a!==null)f.setSelectionRange(a,b,dir||"none");
    }
    return;
  }
  const shown=(n)=>{const d=ds.find(r=>r.name===n&&r.kind.startsWith("row:"));return d?d.caption.split("\n")[0]:"";};
  const f=el("div","pfont",box);f.dataset.dialog="font";
  fontEl=f;fontFor=key;fontFocus=null;
  f.addEventListener("focusin",(e)=>{fontFocus=e.target;});
  f.addEventListener("focusout",()=>setTimeout(()=>{
    if(fontEl===f&&f.isConnected&&!f.contains(document.activeElement))fontFocus=null;},0));
  const field=(label,key,value)=>{el("label",null,f).textContent=label;const i=el("input",null,f);i.type="text";
    i.dataset.field=key;i.value=value;return i;};
  const name=field("Font:","name",shown("FontName")),size=field("Size:","size",shown("FontSize"));
  const flags={};
  for(const [label,key,prop] of [["Bold","bold","FontBold"],["Italic","italic","FontItalic"],
      ["Underline","underline","FontUnderline"],["Strikethru","strikethru","FontStrikethru"]]){
    el("span",null,f);const l=el("label",null,f);const c=el("input",null,l);c.type="checkbox";c.dataset.field=key;
    c.checked=shown(prop)==="True";l.appendChild(document.createTextNode(" "+label));flags[key]=c;}
  const btns=el("div","pbtns",f);
  const ok=el("button",null,btns);ok.textContent="OK";
  const cancel=el("button",null,btns);cancel.textContent="Cancel";
  ok.onclick=()=>{fontOpen=false;fontEl=null;send({type:"tool",hwnd:w.hwnd,op:"font",name:name.value,size:+size.value||0,bold:flags.bold.checked,
    italic:flags.italic.checked,underline:flags.underline.checked,strikethru:flags.strikethru.checked});render();};
  cancel.onclick=()=>{fontOpen=false;fontEl=null;render();};
}
// The project window: its file, its forms (a changed one marked), View Form and Save.
let projectPick=null;
function drawProject(w,client){
  const box=el("div","projw",client);ownInput(box);
  const ds=w.decorations,file=ds.find(d=>d.kind==="projectfile"),forms=ds.filter(d=>d.kind==="form");
  el("div","pfile",box).textContent=file&&file.name?file.name:"(no project file)";
  const list=el("div","plist",box);
  if(!forms.some(f=>f.id===projectPick)){const a=forms.find(f=>f.selected);projectPick=a?a.id:null;}
  for(const f of forms){const r=el("div","pform"+(f.id===projectPick?" on":""),list);r.dataset.form=f.name;
    r.textContent=(f.visible?"  ":"* ")+f.name+" ("+f.caption+")";
    // The row is drawn again on its first click, so the second is told by the click count.
    r.onmousedown=(x)=>{x.preventDefault();if(x.button!==0)return;
      if(x.detail>=2&&projectPick===f.id){send({type:"tool",hwnd:w.hwnd,op:"viewForm",form:f.id});return;}
      projectPick=f.id;render();};}
  const btns=el("div","pbtns",box);
  const view=el("button",null,btns);view.textContent="View Form";
  view.onclick=()=>{if(projectPick!==null)send({type:"tool",hwnd:w.hwnd,op:"viewForm",form:projectPick});};
  const save=el("button",null,btns);save.textContent="Save";
  save.onclick=()=>{if(projectPick!==null)send({type:"tool",hwnd:w.hwnd,op:"saveForm",form:projectPick});};
}
// The toolbox: a class picked, the next rectangle drawn on a form adds one
// of it; with none picked the rectangle is a rubber band that selects.
let toolClass=null,band=null;
// Run mode, as the designer's caption shows it: the forms are the program's then.
function runMode(){return !!(snap&&snap.windows.some(w=>w.class==="QuilmarkDesigner"&&/\[run\]$/.test(w.text)));}
function drawToolbox(w,client){
  const box=el("div","toolbox",client);ownInput(box);
  const off=runMode();if(off)toolClass=null;
  for(const d of w.decorations){const t=el("div","tool"+(toolClass===d.name?" on":"")+(off?" gray":""),box);t.textContent=d.name;
    t.dataset.tool=d.name;
    // A double-click puts one of the class's own size in the middle of the current
    // form (told by the second press: the first draws the toolbox anew under it).
    t.onmousedown=(x)=>{x.preventDefault();if(runMode())return;
      if(x.detail>=2){toolClass=null;render();send({type:"tool",hwnd:w.hwnd,op:"addCentered",class:d.name});return;}
      toolClass=toolClass===d.name?null:d.name;render();};}
}
// `inside`: the container (frame or picture box) a Ctrl+drag on it selects in.
function formBandStart(x,w,client,inside){
  if(x.button!==0||runMode())return;
  const b=client.getBoundingClientRect();
  band={w:w,client:client,x0:x.clientX-b.left,y0:x.clientY-b.top,x1:x.clientX-b.left,y1:x.clientY-b.top,add:x.ctrlKey,e:null,
    inside:inside||null};
}
// The form's client area as drawn now: a newer tree may have drawn the window
// again since the drag began (its first click activates the form), and the
// old element, out of the page, has no place to measure from.
function bandClient(d){
  if(!d.client.isConnected){
    const c=screenEl.querySelector('.win[data-hwnd="'+d.w.hwnd+'"] > .client');
    if(c){d.client=c;d.e=null;}
  }
  return d.client;
}
function bandRect(d){return {l:Math.min(d.x0,d.x1),t:Math.min(d.y0,d.y1),w:Math.abs(d.x1-d.x0),h:Math.abs(d.y1-d.y0)};}
window.addEventListener("mousemove",(ev)=>{if(!band)return;if(!(ev.buttons&1)){band=null;return;}
  const client=bandClient(band);if(!client.isConnected)return;
  const b=client.getBoundingClientRect();band.x1=ev.clientX-b.left;band.y1=ev.clientY-b.top;
  if(!band.e||!band.e.isConnected)band.e=el("div","band",client);const r=bandRect(band);place(band.e,r.l,r.t,r.w,r.h);},true);
window.addEventListener("mouseup",(ev)=>{if(!band)return;const d=band;band=null;
  const client=bandClient(d);
  if(!client.isConnected){render();return;}  // the form is gone: nothing to draw on
  const b=client.getBoundingClientRect();d.x1=ev.clientX-b.left;d.y1=ev.clientY-b.top;const r=bandRect(d);
  if(toolClass){send({type:"tool",hwnd:d.w.hwnd,op:"add",class:toolClass,left:r.l*TWIPS,top:r.t*TWIPS,
      width:r.w>2?r.w*TWIPS:0,height:r.h>2?r.h*TWIPS:0,free:ev.altKey});toolClass=null;}
  else if((r.w>2||r.h>2)&&d.inside)send({type:"tool",hwnd:d.w.hwnd,op:"band",container:d.inside.id,
      left:(r.l-d.inside.x)*TWIPS,top:(r.t-d.inside.y)*TWIPS,width:r.w*TWIPS,height:r.h*TWIPS,add:false});
  else if(d.inside)send({type:"select",hwnd:d.w.hwnd,control:d.inside.id,add:true});  // a Ctrl+click toggles it, as on any control
  else if(r.w>2||r.h>2)send({type:"tool",hwnd:d.w.hwnd,op:"band",left:r.l*TWIPS,top:r.t*TWIPS,width:r.w*TWIPS,height:r.h*TWIPS,add:d.add});
  render();},true);
// The designer's own window tells the desktop's colour; it draws nothing of it.
const TOOL_WINDOWS={QuilmarkProperties:drawProperties,QuilmarkProject:drawProject,QuilmarkToolbox:drawToolbox,
  QuilmarkDesigner:()=>{}};
// Closing or leaving the page with work not saved asks first, as far as a
// browser lets a page ask.
function unsavedWork(){
  const d=snap&&snap.windows.find(w=>w.class==="QuilmarkDesigner");
  return !!(d&&d.decorations.some(x=>x.kind==="unsaved"&&x.visible));
}
window.addEventListener("beforeunload",(e)=>{if(unsavedWork()){e.preventDefault();e.returnValue="";}});
function desktopColor(){
  const d=snap.windows.find(w=>w.class==="QuilmarkDesigner"),c=d&&d.decorations.find(x=>x.kind==="desktop");
  return c&&/^#[0-9a-f]{6}$/i.test(c.caption)?c.caption:"";
}
function drawTop(w,z,active){
  if(!w.visible)return;
  const e=el("div","win"+(active?" active":""),screenEl);
  e.style.zIndex=z;e.dataset.hwnd=w.hwnd;e.dataset.class=w.class;
  const r=w.rect;let width=r[2]-r[0],height=r[3]-r[1];
  if(w.minimized){drawIcon(w,e,active);return e;}
  place(e,r[0],r[1],width,height);
  const bw=(w.style&WS_THICKFRAME)?4:1;  // the frame the page draws as the element's border
  if(bw===4)e.classList.add("thick");
  const ins=insets(w,true);
  let y=ins.t-(has(w.style,WS_CAPTION)?18:0)-(w.menu.length?18:0)-bw;
  if(has(w.style,WS_CAPTION)){
    const cap=el("div","cap",e);cap.style.top=Math.max(0,y)+"px";
    const title=el("span","title",cap);title.textContent=w.text;
    if(w.style&WS_SYSMENU){
      const box=el("span","sysbox",cap);box.title="Control menu";
      // A form's own Icon stands in its control-menu box.
      if(w.icon){box.classList.add("own");const im=el("img","picture",box);im.src=w.icon;im.alt="";im.draggable=false;}
      box.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();screenEl.focus();
        if(!active)send({type:"sysCommand",hwnd:w.hwnd,command:"activate"});
        const b=box.getBoundingClientRect(),s=screenEl.getBoundingClientRect();
        openControlMenu(w,b.left-s.left,b.bottom-s.top);};
      box.ondblclick=(ev)=>{ev.stopPropagation();closePopup();send({type:"sysCommand",hwnd:w.hwnd,command:"close"});};
    }
    const top=!(w.style&0x40000000);
    if(top&&(w.style&WS_MAXIMIZEBOX)){
      const mx=el("span","capbtn "+(w.maximized?"restore":"max"),cap);mx.title=w.maximized?"Restore":"Maximize";
      mx.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();closePopup();
        send({type:"sysCommand",hwnd:w.hwnd,command:w.maximized?"restore":"maximize"});};
    }
    if(top&&(w.style&WS_MINIMIZEBOX)){
      const mn=el("span","capbtn min"+(top&&(w.style&WS_MAXIMIZEBOX)?"":" alone"),cap);mn.title="Minimize";
      mn.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();closePopup();
        send({type:"sysCommand",hwnd:w.hwnd,command:"minimize"});};
    }
    cap.onmousedown=(ev)=>{ev.stopPropagation();closePopup();screenEl.focus();
      if(!active)send({type:"sysCommand",hwnd:w.hwnd,command:"activate"});
      if(!w.maximized)drag={w:w,e:e,sx:ev.clientX,sy:ev.clientY,x:r[0],y:r[1],mode:"move"};};
    cap.ondblclick=(ev)=>{if(w.style&WS_MAXIMIZEBOX)send({type:"sysCommand",hwnd:w.hwnd,command:w.maximized?"restore":"maximize"});};
    y+=18;
  }
  if((w.style&WS_THICKFRAME)&&!w.maximized)for(const side of ["r","b","rb"]){
    const g=el("div","grip "+side,e);
    g.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();closePopup();
      drag={w:w,e:e,sx:ev.clientX,sy:ev.clientY,width:width,height:height,mode:side};};
  }
  if(w.menu.length){
    const bar=el("div","menubar",e);bar.style.top=Math.max(0,y)+"px";
    w.menu.forEach((m,i)=>{const s=el("span",m.grayed?"disabled":"",bar);labelInto(s,m.text);
      if((menuMode&&menuMode.hwnd===w.hwnd&&menuMode.index===i)||(popupAt&&popupAt.hwnd===w.hwnd&&popupAt.position===i))
        s.classList.add("open");
      s.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();screenEl.focus();
        // A window a message box or a run holds takes no menu.
        if(!w.enabled||running)return;
        if(m.children.length)openPopup(w,i,s);else if(!m.grayed)send({type:"menuChoose",hwnd:w.hwnd,id:m.id});};});
  }
  const client=el("div","client"+(w.class==="ThunderForm"?" form":""),e);
  if(w.back)client.style.backgroundColor=w.back;  // the form's BackColor, as its file gives it
  const ox=r[0]+ins.l,oy=r[1]+ins.t;
  place(client,ins.l-bw,ins.t-bw,width-ins.l-ins.r,height-ins.t-ins.b);
  mouseTarget(client,w.hwnd,()=>({x:ox,y:oy}));
  if(TOOL_WINDOWS[w.class])TOOL_WINDOWS[w.class](w,client);
  else if(w.decorations&&w.decorations.length)drawDecorations(w,client);
  if(w.class==="ThunderForm")client.addEventListener("mousedown",(x)=>{
    if(x.button===0&&!x.ctrlKey)send({type:"select",hwnd:w.hwnd,control:0,add:false});});
  if(w.class==="ThunderForm")client.addEventListener("mousedown",(x)=>formBandStart(x,findTop(w.hwnd)||w,client));
  for(const c of w.children)drawChild(c,client,ox,oy);
  return e;
}
// Two values of the tree alike in every field.
function same(a,b){
  if(a===b)return true;
  if(typeof a!=="object"||typeof b!=="object"||a===null||b===null||Array.isArray(a)!==Array.isArray(b))return false;
  if(Array.isArray(a)){  // element by element, without listing an array's indices as keys
    if(a.length!==b.length)return false;
    for(let i=0;i<a.length;i++)if(!same(a[i],b[i]))return false;
    return true;
  }
  const ka=Object.keys(a);
  if(ka.length!==Object.keys(b).length)return false;
  for(const k of ka)if(!same(a[k],b[k]))return false;
  return true;
}
function sameBut(a,b,skip){
  const ka=Object.keys(a);
  if(ka.length!==Object.keys(b).length)return false;
  for(const k of ka)if(!skip.includes(k)&&!same(a[k],b[k]))return false;
  return true;
}
// The top-level windows as last drawn, by hwnd: {w,e,z,active}. A newer tree
// draws again only the windows it changed, and in a window whose only change
// is in its edit controls' text, selection, caret or scrolling, only those
// controls' changed rows.
let drawnWindows=new Map(),drawnState=null;
// The page's own state the windows are drawn in: when it changed, all are drawn.
function pageState(){return JSON.stringify([menuMode,popupAt,toolClass,propEdit&&propEdit.prop,fontOpen,projectPick]);}
const EDIT_STATE=["text","selStart","selEnd","caret","firstVisibleLine","scrollX","focused"];
// A form's controls the newer tree changed, by index, with the controls inside
// any of them (their clipping follows their containers); null when the list
// itself changed (a control added, removed or put in another place in it).
function changedDecorations(a,b){
  if(a.length!==b.length)return null;
  const ids=new Set(),changed=[];
  for(let i=0;i<b.length;i++){
    if(a[i].id!==b[i].id)return null;
    // File order puts a container before what it holds: one pass finds them all.
    if(!same(a[i],b[i])||(b[i].container&&ids.has(b[i].container))||(a[i].container&&ids.has(a[i].container))){
      ids.add(b[i].id);changed.push(i);}
  }
  return changed;
}
// True when the window's elements now show `w`: nothing changed, or only what
// is drawn again here. Each part of the tree is compared once.
function patchWindow(old,w){
  if(w.minimized||old.w.minimized)return same(old.w,w);
  if(!sameBut(old.w,w,["children","decorations"])||old.w.children.length!==w.children.length)return false;
  // Controls of a form are drawn again one by one: moving one of hundreds redraws that one.
  let controls=changedDecorations(old.w.decorations,w.decorations);
  if(controls===null)return false;
  if(controls.length&&TOOL_WINDOWS[w.class]){
    if(w.class!=="QuilmarkProperties"||!patchPropertyRows(old,w,controls))return false;
    controls=[];
  }
  const client=controls.length?old.e.querySelector(":scope > .client"):null;
  if(controls.length&&!client)return false;
  const edits=[];
  for(let i=0;i<w.children.length;i++){
    const a=old.w.children[i],b=w.children[i];
    if(same(a,b))continue;
    if(b.class.toLowerCase()!=="edit"||!b.visible||!sameBut(a,b,EDIT_STATE))return false;
    const cv=old.e.querySelector('canvas.edit[data-hwnd="'+b.hwnd+'"]');
    if(!cv)return false;
    edits.push([cv,b]);
  }
  for(const [cv,b] of edits)paintEdit(cv,b);
  if(controls.length){
    const byId=new Map(w.decorations.map(d=>[d.id,d]));
    for(const i of controls){
      const id=w.decorations[i].id;
      for(const x of client.querySelectorAll('.ctl[data-id="'+id+'"],.grab[data-for="'+id+'"]'))x.remove();
      drawDecoration(w,w.decorations[i],i+1,client,byId);
    }
  }
  return true;
}
// The stacking of the top-level windows: the host's order, except that the
// designer's tool windows (Project, Properties, Toolbox) float above the forms,
// as the old designer kept them: they are drawn just above the topmost form
// that the host has over any of them, everything else where the host has it.
// The active window is still the host's first.
const FLOATING=new Set(["QuilmarkProperties","QuilmarkProject","QuilmarkToolbox"]);
function stacking(ws){
  const floating=(w)=>w.visible&&!w.minimized&&FLOATING.has(w.class);
  let lowest=-1;
  ws.forEach((w,i)=>{if(floating(w))lowest=i;});
  const first=ws.findIndex((w,i)=>i<lowest&&w.visible&&!w.minimized&&w.class==="ThunderForm");
  const order=[];
  ws.forEach((w,i)=>{
    if(i===first)ws.forEach((t,j)=>{if(floating(t)&&j>first)order.push(j);});
    if(!(first>=0&&i>first&&floating(w)))order.push(i);
  });
  const z=new Array(ws.length);
  order.forEach((i,k)=>{z[i]=ws.length-k;});
  return z;
}
// Without `changedOnly` every window is drawn afresh (after the page's own
// state changed); with it, what the tree did not change keeps its elements.
function render(changedOnly){
  if(!snap)return;
  const keep=popup;if(keep)keep.remove();
  const state=pageState(),reuse=changedOnly===true&&state===drawnState;
  drawnState=state;
  const n=snap.windows.length,next=new Map(),order=[];
  fitLater=[];
  const zs=stacking(snap.windows);
  snap.windows.forEach((w,i)=>{
    if(!w.visible)return;
    const z=zs[i],active=i===0,old=reuse?drawnWindows.get(w.hwnd):null;
    const kept=old&&old.z===z&&old.active===active&&old.e.isConnected&&patchWindow(old,w);
    const e=kept?old.e:drawTop(w,z,active);
    next.set(w.hwnd,{w:w,e:e,z:z,active:active});order.push(e);
  });
  drawnWindows=next;
  const shown=new Set(order);
  for(const x of [...screenEl.children])
    if(x.classList.contains("win")&&!x.classList.contains("helpwin")&&!shown.has(x))x.remove();
  // In the tree's order, topmost first, as the page's elements always were.
  const now=[...screenEl.children].filter(x=>shown.has(x));
  if(now.some((x,i)=>x!==order[i]))for(const x of order)screenEl.appendChild(x);
  for(const e of fitLater)fitText(e);
  screenEl.style.backgroundColor=desktopColor();
  placeImeField();
  if(keep){screenEl.appendChild(keep);fillPopup();}
  ctlDragShow();
  if(helpOver!==null&&topHostHwnd()!==helpOver)lowerHelp();else placeHelp();
}
// What the browser tests read: the last snapshot and the editor's text.
window.qm={snapshot:()=>snap,
  editText:()=>{const f=(ws)=>{for(const w of ws){if(w.class.toLowerCase()==="edit"&&(w.style&4))return w.text;
    const c=f(w.children);if(c!==null)return c;}return null;};return snap?f(snap.windows)||"":"";}};
// A window is moved by its caption and sized by its frame; the host hears of
// it once, when the button comes up. Neither can leave the desktop.
const MIN_W=100,MIN_H=40;
// The desktop takes the browser window's room under the page's bar; the host
// hears of each new size and keeps its windows within it.
let DESK_W=1024,DESK_H=768,sentDesk="";
function fitDesktop(){
  const bar=document.getElementById("bar").offsetHeight;
  DESK_W=Math.max(320,Math.floor(window.innerWidth));DESK_H=Math.max(200,Math.floor(window.innerHeight-bar));
  screenEl.style.width=DESK_W+"px";screenEl.style.height=DESK_H+"px";
  const now=DESK_W+"x"+DESK_H;
  if(now!==sentDesk&&ws&&ws.readyState===1){sentDesk=now;send({type:"desktop",width:DESK_W,height:DESK_H});}
}
window.addEventListener("resize",fitDesktop);
fitDesktop();
function dragged(d,ev){
  const dx=ev.clientX-d.sx,dy=ev.clientY-d.sy;
  if(d.mode==="move")return {x:Math.round(Math.min(DESK_W-40,Math.max(40-(d.w.rect[2]-d.w.rect[0]),d.x+dx))),
    y:Math.round(Math.min(DESK_H-20,Math.max(0,d.y+dy)))};
  return {width:Math.round(Math.max(MIN_W,d.width+(d.mode!=="b"?dx:0))),height:Math.round(Math.max(MIN_H,d.height+(d.mode!=="r"?dy:0)))};
}
// Taken before the window under the pointer can keep them: a drag that ends
// over another window's control still moves or sizes its own window.
window.addEventListener("mousemove",(ev)=>{if(!drag)return;const p=dragged(drag,ev);
  if(drag.mode==="move"){drag.e.style.left=p.x+"px";drag.e.style.top=p.y+"px";}
  else{drag.e.style.width=p.width+"px";drag.e.style.height=p.height+"px";}},true);
window.addEventListener("mouseup",(ev)=>{if(!drag)return;const d=drag;drag=null;const p=dragged(d,ev);
  if(d.mode==="move"){if(p.x!==d.x||p.y!==d.y)send({type:"move",hwnd:d.w.hwnd,x:p.x,y:p.y});}
  else if(p.width!==d.width||p.height!==d.height)send({type:"size",hwnd:d.w.hwnd,width:p.width,height:p.height});
  render();},true);
// A minimized window: its icon on the desktop with the caption under it. A
// click opens its control menu, a double-click restores it.
function drawIcon(w,e,active){
  e.className="win icon"+(active?" active":"");
  const r=w.rect,cx=(r[0]+r[2])/2;
  place(e,cx-38,r[1],76,r[3]-r[1]+18);
  const pic=el("div","pic",e);pic.title=w.text;
  // A form's own icon, from its side file, in place of the usual picture.
  if(w.icon){const im=el("img","picture",pic);im.src=w.icon;im.alt="";im.draggable=false;
    pic.style.background="none";pic.style.border="none";
    im.style.cssText="position:absolute;left:0;top:0;width:32px;height:32px;pointer-events:none";}
  const t=el("div","ititle",e);t.textContent=w.text;
  pic.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();screenEl.focus();
    if(ev.detail>1)return;
    const s=screenEl.getBoundingClientRect(),b=pic.getBoundingClientRect();
    openControlMenu(w,b.left-s.left,b.top-s.top,true);};
  pic.ondblclick=(ev)=>{ev.stopPropagation();closePopup();send({type:"sysCommand",hwnd:w.hwnd,command:"restore"});};
}
// The control menu: the same for every window, its items grayed as the
// window's state and style allow.
function openControlMenu(w,x,y,above){
  closePopup();
  const top=!(w.style&0x40000000),minimized=w.minimized,maximized=w.maximized;
  const items=[
    {text:"&Restore",gray:!(minimized||maximized),cmd:"restore"},
    {text:"&Move",gray:true},{text:"&Size",gray:true},
    {text:"Mi&nimize",gray:!top||minimized||!(w.style&WS_MINIMIZEBOX),cmd:"minimize"},
    {text:"Ma&ximize",gray:!top||maximized||!(w.style&WS_MAXIMIZEBOX),cmd:"maximize"},
    null,
    {text:"&Close",key:"Alt+F4",gray:false,cmd:"close"}];
  popup=el("div","popup sysmenu",screenEl);popup.sys=true;popup.items=[];popupHot=-1;
  for(const it of items){
    if(!it){el("hr",null,popup);continue;}
    const d=el("div","item"+(it.gray?" gray":""),popup);hotOnHover(d,popup.items.length);popup.items.push({el:d,text:it.text});
    labelInto(el("span","text",d),it.text);
    if(it.key){const k=el("span","key",d);k.textContent=it.key;}
    d.onmousedown=(ev)=>{ev.stopPropagation();ev.preventDefault();if(it.gray)return;
      closePopup();send({type:"sysCommand",hwnd:w.hwnd,command:it.cmd});screenEl.focus();};
  }
  popup.style.left=x+"px";
  popup.style.top=(above?Math.max(0,y-popup.offsetHeight):y)+"px";
}
// Keys: the classic virtual-key codes, from the physical key.
const CODES={Backspace:8,Tab:9,Enter:13,NumpadEnter:13,ShiftLeft:16,ShiftRight:16,ControlLeft:17,ControlRight:17,
  AltLeft:18,AltRight:18,Pause:19,Escape:27,Space:32,PageUp:33,PageDown:34,End:35,Home:36,ArrowLeft:37,ArrowUp:38,
  ArrowRight:39,ArrowDown:40,Insert:45,Delete:46,NumpadMultiply:106,NumpadAdd:107,NumpadSubtract:109,
  NumpadDecimal:110,NumpadDivide:111,Semicolon:186,Equal:187,Comma:188,Minus:189,Period:190,Slash:191,
  Backquote:192,BracketLeft:219,Backslash:220,BracketRight:221,Quote:222};
function vkOf(e){
  const c=e.code||"";let m;
  if((m=/^Key([A-Z])$/.exec(c)))return m[1].charCodeAt(0);
  if((m=/^Digit([0-9])$/.exec(c)))return 48+ +m[1];
  if((m=/^Numpad([0-9])$/.exec(c)))return 96+ +m[1];
  if((m=/^F([0-9]+)$/.exec(c))&&+m[1]>=1&&+m[1]<=12)return 111+ +m[1];
  return CODES[c]||0;
}
// The character the host's own translation makes of a key (a US keyboard).
const OEM={186:";:",187:"=+",188:",<",189:"-_",190:".>",191:"/?",192:"`~",219:"[{",220:"\\|",221:"]}",222:"'\""};
function usChar(vk,shift){
  if(vk>=65&&vk<=90)return shift?String.fromCharCode(vk):String.fromCharCode(vk+32);
  if(vk===32)return " ";
  if(vk>=48&&vk<=57)return shift?")!@#$%^&*("[vk-48]:String.fromCharCode(vk);
  if(vk>=96&&vk<=105)return String.fromCharCode(vk-48);
  const np={106:"*",107:"+",109:"-",110:".",111:"/"};if(np[vk])return np[vk];
  if(OEM[vk])return OEM[vk][shift?1:0];
  return null;
}
const VK_PACKET=0xE7,packets={};
function keyData(e,up){return 1+(e.altKey?0x20000000:0)+(up?0xC0000000:0);}
// Keys go to the desktop's active window wherever the browser's focus is.
document.addEventListener("keydown",(e)=>{
  if(!ws||ws.readyState!==1)return;
  // A key the input method takes (a dead key, a key while composing) makes no
  // character of its own: what it composes arrives through the typing field.
  if(imeKey(e))return;
  if(document.activeElement!==imeEl)imeEl.focus({preventScroll:true});
  altAlone=e.key==="Alt"&&!e.repeat;
  if(menuKey(e)){e.preventDefault();return;}
  // Ctrl+C, Ctrl+X and Ctrl+V go through the browser's copy, cut and paste
  // events, which carry its clipboard; the keys follow from there.
  if(e.ctrlKey&&!e.altKey&&!e.shiftKey&&(e.code==="KeyC"||e.code==="KeyX"||e.code==="KeyV"))return;
  const vk=vkOf(e);
  const single=[...e.key].length===1;
  if(single&&!e.ctrlKey&&!e.altKey&&usChar(vk,e.shiftKey)!==e.key){
    // A character this keyboard makes differently: sent as itself.
    send({type:"key",down:true,vk:VK_PACKET,data:keyData(e,false)});
    send({type:"char",text:e.key});
    packets[e.code]=true;
  } else if(vk){
    send({type:"key",down:true,vk:vk,data:keyData(e,false)});
  } else return;
  e.preventDefault();
});
document.addEventListener("keyup",(e)=>{
  if(!ws||ws.readyState!==1)return;
  // (A key held down before a composition began still comes up in the host.)
  if((e.key==="Dead"||e.key==="Process"||e.keyCode===229)&&!packets[e.code])return;
  if(e.key==="Alt"&&altAlone){
    altAlone=false;
    const w=menuWindow();
    if(menuMode)leaveMenus();else if(w){menuMode={hwnd:w.hwnd,index:0};render();}
  }
  if(packets[e.code]){delete packets[e.code];send({type:"key",down:false,vk:VK_PACKET,data:keyData(e,true)});}
  else{const vk=vkOf(e);if(!vk)return;send({type:"key",down:false,vk:vk,data:keyData(e,true)});}
  e.preventDefault();
});
// Typing through an input method (accents made with dead keys, composed
// text): the desktop's keyboard focus is a hidden text field, and what is
// composed in it goes to the host as characters, in its code page.
const imeEl=document.getElementById("ime");
let composing=false;
function imeKey(e){return e.isComposing||composing||e.keyCode===229||e.key==="Dead"||e.key==="Process";}
screenEl.addEventListener("focus",()=>imeEl.focus({preventScroll:true}));
function imeFlush(){
  const t=imeEl.value.replace(/[\x00-\x1f\x7f\u200b]/g,"");imeHold();
  if(t&&ws&&ws.readyState===1)send({type:"char",text:t});
}
// Between compositions the field holds one invisible character, selected: a
// field with a selection has no caret to blink, and a blinking caret has the
// browser draw a frame twice a second, so that a key's frame would often wait
// for the display's next tick. What is typed or composed takes its place.
function imeHold(){if(composing)return;imeEl.value="\u200b";imeEl.setSelectionRange(0,1);}
// The field stands at the focused edit control's caret, so that the input
// method's window of candidates opens beside the text being typed.
function placeImeField(){
  const f=(ws)=>{for(const w of ws){if(w.focused)return w;const c=f(w.children);if(c)return c;}return null;};
  const w=f(snap.windows.filter(x=>x.visible&&!x.minimized));
  if(!w||w.class.toLowerCase()!=="edit"){imeEl.style.left="0px";imeEl.style.top="0px";return;}
  const lines=linesOf(w.text),[line,col]=offsetToLineCol(lines,w.caret),ins=insets(w,false);
  const x=w.rect[0]+ins.l+col*CW-w.scrollX,y=w.rect[1]+ins.t+(line-w.firstVisibleLine)*CH;
  imeEl.style.left=Math.max(w.rect[0],Math.min(w.rect[2]-2,x))+"px";
  imeEl.style.top=Math.max(w.rect[1],Math.min(w.rect[3]-CH,y))+"px";
}
imeEl.addEventListener("compositionstart",()=>{composing=true;});
imeEl.addEventListener("compositionend",()=>{composing=false;imeFlush();});
imeEl.addEventListener("blur",()=>{composing=false;imeEl.value="";});  // a composition left unfinished is dropped
imeEl.addEventListener("focus",imeHold);
imeEl.addEventListener("input",(e)=>{if(!composing&&!e.isComposing)imeFlush();});
// The focused edit control's selected text, as the page last saw it.
function selectedText(){
  if(!snap)return "";
  const f=(ws)=>{for(const w of ws){if(w.focused)return w;const c=f(w.children);if(c)return c;}return null;};
  const w=f(snap.windows);
  if(!w||w.class.toLowerCase()!=="edit")return "";
  return w.text.slice(Math.min(w.selStart,w.selEnd),Math.max(w.selStart,w.selEnd));
}
function sendCtrlKey(vk){
  send({type:"key",down:true,vk:vk,data:1});
}
for(const [ev,vk] of [["copy",67],["cut",88]]){
  document.addEventListener(ev,(e)=>{
    if(!ws||ws.readyState!==1)return;
    const t=selectedText();
    e.preventDefault();
    if(t){e.clipboardData.setData("text/plain",t.replace(/\r\n/g,"\n"));lastCopied=t;}
    sendCtrlKey(vk);  // the host copies too, so its own clipboard keeps in step
  });
}
document.addEventListener("paste",(e)=>{
  if(!ws||ws.readyState!==1)return;
  e.preventDefault();
  const t=e.clipboardData.getData("text/plain");
  hostClip=t.replace(/\r?\n/g,"\r\n");
  send({type:"paste",text:t});
  sendCtrlKey(86);
});
// The word the caret is in or after, in the focused edit control.
function wordAtCaret(){
  if(!snap)return "";
  const f=(ws)=>{for(const w of ws){if(w.focused)return w;const c=f(w.children);if(c)return c;}return null;};
  const w=f(snap.windows);
  if(!w||w.class.toLowerCase()!=="edit")return "";
  const t=w.text,isWord=(c)=>/[A-Za-z0-9_$]/.test(c);
  let a=w.caret,b=w.caret;
  while(a>0&&isWord(t[a-1]))a--;
  while(b<t.length&&isWord(t[b]))b++;
  return t.slice(a,b);
}
// The help window: the language reference in a window of the desktop, at
// the topic asked for. It belongs to the page, not to the host. It is in
// front while it is the window last used; a click elsewhere, or a box or
// window the host brings up, puts it behind the host's windows, as a help
// window goes behind the window activated after it. Its caption moves it.
let helpOver=null;  // the host's topmost window when the help window came to the front (null: behind)
let helpUnder=null;  // behind: the host's window it stands just under
function topHostHwnd(){const w=snap&&snap.windows.find(x=>x.visible);return w?w.hwnd:null;}
function raiseHelp(){const h=document.getElementById("help");if(!h)return;
  h.style.zIndex=99990;h.classList.add("active");helpOver=topHostHwnd();helpUnder=null;}
function lowerHelp(under){const h=document.getElementById("help");if(!h||helpOver===null)return;
  h.classList.remove("active");helpOver=null;helpUnder=under||topHostHwnd();placeHelp();}
// Behind, it stands just under the window that went over it: that window's
// level, and before it among the page's elements.
function placeHelp(){
  const h=document.getElementById("help");if(!h||helpOver!==null||!snap)return;
  const shown=snap.windows.filter(x=>x.visible);
  let i=shown.findIndex(x=>x.hwnd===helpUnder);
  if(i<0){i=0;helpUnder=shown.length?shown[0].hwnd:null;}
  const over=helpUnder!==null?screenEl.querySelector('.win[data-hwnd="'+helpUnder+'"]'):null;
  h.style.zIndex=over?over.style.zIndex:"0";
  if(over&&h.nextSibling!==over)screenEl.insertBefore(h,over);
}
document.addEventListener("mousedown",(e)=>{const h=document.getElementById("help");if(!h)return;
  if(h.contains(e.target)){raiseHelp();return;}
  const w=e.target.closest&&e.target.closest('.win[data-hwnd]');
  lowerHelp(w?+w.dataset.hwnd:null);},true);
// A click into the reference itself reaches the frame only: the page sees its focus go there.
window.addEventListener("blur",()=>setTimeout(()=>{const h=document.getElementById("help");
  if(h&&document.activeElement===h.querySelector("iframe"))raiseHelp();},0));
let helpDrag=null;
window.addEventListener("mousemove",(ev)=>{if(!helpDrag)return;if(!(ev.buttons&1)){helpDrag=null;return;}
  const d=helpDrag;d.h.style.left=(d.left+ev.clientX-d.sx)+"px";d.h.style.top=Math.max(0,d.top+ev.clientY-d.sy)+"px";},true);
window.addEventListener("mouseup",()=>{helpDrag=null;},true);
function openHelp(topic){
  let h=document.getElementById("help");
  if(!h){
    h=el("div","win helpwin active",screenEl);h.id="help";
    place(h,520,30,490,600);h.style.zIndex=99990;
    const cap=el("div","cap",h);cap.style.top="0px";
    cap.onmousedown=(e)=>{if(e.button!==0)return;e.preventDefault();
      helpDrag={h:h,sx:e.clientX,sy:e.clientY,left:h.offsetLeft,top:h.offsetTop};};
    const title=el("span","title",cap);title.textContent="Quilmark Help";
    const box=el("span","sysbox",cap);box.title="Close";
    box.onmousedown=(e)=>{e.stopPropagation();e.preventDefault();h.remove();screenEl.focus();};
    const frame=el("iframe",null,h);frame.title="Quilmark Help";
    frame.style.cssText="position:absolute;left:0;top:18px;width:100%;height:calc(100% - 18px);border:0;background:#fff";
  }
  const frame=h.querySelector("iframe");
  const url="/help#"+encodeURIComponent(topic||"");
  if(frame.getAttribute("src")&&frame.contentWindow&&frame.contentWindow.location.pathname==="/help")
    frame.contentWindow.location.hash=encodeURIComponent(topic||"");
  else frame.setAttribute("src",url);
  raiseHelp();
}
// Keys held when the page loses focus would stay down in the host.
window.addEventListener("blur",()=>{for(const vk of [16,17,18])send({type:"key",down:false,vk:vk,data:0xC0000001});});
// The browser's own shortcuts stay away while the page has focus.
document.addEventListener("keydown",(e)=>{
  const k=e.key.toLowerCase();
  // In a tool window's own field Ctrl+A selects its text, as in any field.
  if(k==="a"&&e.target!==imeEl&&e.target.tagName==="INPUT")return;
  if((e.ctrlKey&&["s","o","n","a","p","f","g","h","w"].includes(k))||e.key==="F5"||e.key==="F1"||e.key==="F3"||e.key==="F10"){
    e.preventDefault();}
},true);
// A script file dragged onto the page opens in the editor, as Open would open
// it; the file's bytes go as they are (base64), never as decoded text. One too
// large for a script goes by name only, for the editor to say it cannot be read.
const SCRIPT_LIMIT=32000;
function toBase64(bytes){let s="";for(let i=0;i<bytes.length;i+=0x8000)s+=String.fromCharCode.apply(null,bytes.subarray(i,i+0x8000));return btoa(s);}
document.addEventListener("dragover",(e)=>{if(e.dataTransfer&&[...e.dataTransfer.types].includes("Files")){e.preventDefault();e.dataTransfer.dropEffect="copy";}});
document.addEventListener("drop",async(e)=>{
  if(!e.dataTransfer||!e.dataTransfer.files.length)return;
  e.preventDefault();
  const editor=snap&&snap.windows.find(w=>w.class==="QuilmarkClass");
  if(!editor)return;
  for(const f of e.dataTransfer.files){
    if(!/\.qmk$/i.test(f.name))continue;
    const complete=f.size<SCRIPT_LIMIT;
    const data=complete?toBase64(new Uint8Array(await f.arrayBuffer())):"";
    send({type:"drop",hwnd:editor.hwnd,name:f.name,data:data,complete:complete});
    break;  // one script at a time
  }
  screenEl.focus();
});
connect();
screenEl.focus();

/*
 * Assembles one HTML string from a div the size of the picture, a hidden box inside it and a
 * script that drives the box. The script is a state machine on a: the first press places the box,
 * moves size it, a second press fixes it, and from then on the box can be dragged. A double click
 * on the fixed box hands the result over as a navigation to a copy: address, so whoever hosts the
 * page has to intercept that address.
 */
#include "pages/croppage.h"

#include <QDateTime>
#include <QUrl>

namespace {

// States a: 0 nothing, 1 sizing, 2 size fixed, 3 moving. Modes st: 0 free, 1 multiples of 10, 2 square.
const char kScript[] = R"JS(
var a=0,posx=0,posy=0,st=0,ix=0,iy=0,nx=10,ny=10;
var ip=document.getElementById('ipos'),cp=document.getElementById('cpos');
function up10(v){return Math.ceil(v/10)*10;}
function org(){var r=ip.getBoundingClientRect();return [r.left+window.scrollX,r.top+window.scrollY];}
function box(){cp.style.width=nx+'px';cp.style.height=ny+'px';cp.innerHTML=nx+'*'+ny;}
ip.onmousedown=function(e){
  if(a==0){var o=org();posx=Math.floor(e.pageX-o[0]);posy=Math.floor(e.pageY-o[1]);nx=10;ny=10;
    ix=e.pageX;iy=e.pageY;cp.style.left=(posx+1)+'px';cp.style.top=(posy+1)+'px';box();
    cp.style.display='block';a=1;}
  else if(a==1){a=2;}
};
ip.onmousemove=function(e){
  if(a!=1)return;
  var x=Math.floor(e.pageX-ix),y=Math.floor(e.pageY-iy);
  if(x<10||y<10)return;
  if(st==1){x=up10(x);y=up10(y);}else if(st==2){x=up10(x);y=x;}
  nx=x;ny=y;box();
};
cp.onmousedown=function(e){if(a==2){ix=e.pageX;iy=e.pageY;a=3;}};
cp.onmousemove=function(e){
  if(a!=3)return;
  posx=Math.max(0,Math.min(wi-nx,posx+Math.floor(e.pageX-ix)));
  posy=Math.max(0,Math.min(hi-ny,posy+Math.floor(e.pageY-iy)));
  cp.style.left=posx+'px';cp.style.top=posy+'px';ix=e.pageX;iy=e.pageY;
};
cp.onmouseup=function(){if(a==3)a=2;};
cp.ondblclick=function(){if(a==2)location.href='copy:'+posx+','+posy+','+nx+','+ny;};
document.onkeydown=function(e){
  var k=e.keyCode;
  if(k==17){cp.style.display='none';a=0;}
  else if(k==49||k==97)st=0;else if(k==50||k==98)st=1;else if(k==51||k==99)st=2;
  else if(k==16)location.href='about:blank';
};
)JS";

} // namespace

// imagePath has to be a local file path, since it is turned into a file URL here.
QString cropPageHtml(QSize picture, const QString &imagePath) {
    // The work file keeps its name from crop to crop: a fresh query keeps the browser from showing an
    // older picture from its cache.
    const QString url = QUrl::fromLocalFile(imagePath).toString(QUrl::FullyEncoded) + QStringLiteral("?t=") +
                        QString::number(QDateTime::currentMSecsSinceEpoch());
    // These two numbers go in twice: as the size of the ipos div, and as wi and hi, against which
    // dragging is clamped. With wi 300 and a box 100 wide, posx stays within 0 to 200.
    const QString w = QString::number(picture.width());
    const QString h = QString::number(picture.height());
    // arg(w, h, url) fills all three places in one pass. Chained arg calls would search the
    // inserted URL again and could take an escape such as %20 for a place marker. The script is
    // appended afterwards because it reads wi and hi.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>body{margin:0;}"
                          "#ipos{position:relative;border:0;width:%1px;height:%2px;"
                          "background:url('%3') no-repeat;cursor:crosshair;-webkit-user-select:none;}"
                          "#cpos{position:absolute;display:none;background:rgba(0,0,0,0.5);"
                          "border:1px solid #fff;color:#fff;overflow:hidden;font-size:12px;}"
                          "</style></head><body><div id=\"ipos\"><div id=\"cpos\">10*10</div></div>"
                          "<script>var wi=%1,hi=%2;")
               .arg(w, h, url) +
           QString::fromUtf8(kScript) + QStringLiteral("</script></body></html>");
}

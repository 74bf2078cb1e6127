/*
 * Decides whether a click on a link should leave the web view, once in C++ and once in a script
 * for the page. The script climbs from the clicked node to the nearest link, stepping out of
 * shadow roots through their host, and puts it to the same tests. A link that passes has its click
 * cancelled and its address posted as an open_url command. The two scheme lists must stay alike,
 * so change them together.
 */
#include "shell/link_interception.h"

namespace wm::shell {

bool should_open_externally(const LinkClick& c) {
  if (c.button != 0 || c.alt || c.meta || c.default_prevented || c.href.empty()) return false;
  if (c.target != "_blank" && !c.ctrl && !c.shift) return false;
  const auto colon = c.href.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = c.href.substr(0, colon + 1);
  for (auto& ch : scheme) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return scheme == "http:" || scheme == "https:" || scheme == "mailto:" || scheme == "tel:";
}

std::string_view link_interception_script() {
  // Registered in the capture phase on the window but decided in a bubbling listener on the
  // document, so that the page's own handlers have had their chance to cancel the click.
  static constexpr std::string_view kScript = R"JS((function () {
  if (window.__wickmereLinkInterception) return;
  window.__wickmereLinkInterception = true;
  var SCHEMES = { 'http:': 1, 'https:': 1, 'mailto:': 1, 'tel:': 1 };
  function open(url) {
    var ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
    if (!ipc) return;
    ipc.postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: url } }))
      .catch(function () {});
  }
  document.addEventListener('click', function (e) {
    if (e.button !== 0 || e.altKey || e.metaKey || e.defaultPrevented) return;
    var node = e.target;
    while (node && !(node.tagName && node.tagName.toLowerCase() === 'a' && node.hasAttribute('href'))) {
      node = node.parentElement || (node.getRootNode && node.getRootNode().host) || null;
    }
    if (!node || !node.href) return;
    if (node.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try { url = new URL(node.href, document.baseURI); } catch (_) { return; }
    if (!SCHEMES[url.protocol]) return;
    e.preventDefault();
    open(url.href);
  });
})();
)JS";
  return kScript;
}

}  // namespace wm::shell

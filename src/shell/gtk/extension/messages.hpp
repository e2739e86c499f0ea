#pragma once
// What the UI process and the web-process extension tell each other. Both
// sides include this header; it names no engine type, so it fits either
// side's WebKit headers.

namespace shell::gtk::messages {

// The module file the engine loads into every web process; it lies in the
// bundle's lib/ folder.
inline constexpr const char* kExtensionFile = "libshell-web-extension.so";

// The extension's settings, handed over when a web process starts: (bridge
// world name, navigation channel name, the channel's secret, the UI process's id).
inline constexpr const char* kSettingsFormat = "(sssi)";

// A request the shell refused leaves with this address instead: no one
// handles its scheme, so the load fails before anything is sent and the frame
// keeps the document it had. (A cancelled request would make the engine
// show an empty document in its place.)
inline constexpr const char* kRefusedRequestUri = "shell-refused:";

// UI -> extension: call one document's handler with an event:
// (document, handler number, event name, payload JSON).
inline constexpr const char* kDeliverEvent = "shell-deliver-event";
inline constexpr const char* kDeliverEventFormat = "(stss)";

// Extension -> UI, answered by a reply: one command request of a document,
// (command, JSON arguments, document, the document's origin as the engine
// holds it, invoke key). The command is its UTF-8 bytes, all of them and no
// end mark: a name may hold NUL, and it reaches the permission check whole.
// JSON texts travel as byte strings (ending in NUL), which GVariant takes
// without checking them as UTF-8 a second time: the JSON parser on the other
// side reads them anyway.
inline constexpr const char* kInvoke = "shell-invoke";
inline constexpr const char* kInvokeFormat = "(ayaysss)";
// The reply is named for how the request ended and carries the JSON answer
// alone: a lone byte string is sent as it lies, where a tuple around a large
// answer would first be copied whole into one piece. A refused invoke key
// gets an empty answer that leaves the page's promise unsettled.
inline constexpr const char* kInvokeResolved = "shell-invoke-resolved";
inline constexpr const char* kInvokeRejected = "shell-invoke-rejected";
inline constexpr const char* kInvokeRefused = "shell-invoke-refused";
inline constexpr const char* kInvokeAnswerFormat = "ay";
// Arguments larger than this go by the IPC scheme instead, whose body is read
// in pieces and refused part way past the shell's cap; a message arrives whole.
inline constexpr unsigned long kInvokeMessageMaxBody = 4 * 1024 * 1024;

// Extension -> UI: a page began in a web process (a new view's, or one the
// engine moved to another process); the UI answers with kWindowLabel.
inline constexpr const char* kPageBegan = "shell-page-began";
// UI -> extension: the label of the window that shows the page, which the
// page API gives as the current window's: (label). The engine runs a page's
// new windows on the opener's page scripts, so their own label reaches them
// this way only. The reply names the web process that holds the page: its
// token, made at random when the process started, (token).
inline constexpr const char* kWindowLabel = "shell-window-label";
inline constexpr const char* kWindowLabelFormat = "(s)";
inline constexpr const char* kProcessTokenFormat = "(t)";

// Extension -> UI: a document is gone, its listeners with it: (document).
inline constexpr const char* kDocumentGone = "shell-document-gone";
inline constexpr const char* kDocumentGoneFormat = "(s)";

}  // namespace shell::gtk::messages

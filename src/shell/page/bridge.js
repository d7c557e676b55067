// The page's low-level bridge to the launcher, injected before any script of the page runs.
// API (window.__DAREDOVE_BRIDGE__):
//   invoke(command, args = {}, options = {}) -> Promise
//     args: a plain object (sent as JSON), or a Uint8Array / ArrayBuffer sent as a raw body;
//     options.headers: extra request headers of a raw-body call (for example "x-filename").
//     Resolves with the decoded JSON answer (null for none); rejects with the error, a string
//     for every launcher command.
//   listen(event, handler, options = {}) -> Promise<unlisten function>
//     options.target: {kind: "Any"} (default) or {kind: "Window", label: "main"}.
//     handler receives {event, id, payload}.
//   windowLabel, webviewLabel: the labels of this page's window and web view ("main").
//   resizeEvent: the name of the window's resize event ("window-resized"; payload {width, height}).
// The launcher's page waits for the store and the session before its first screen: both are
// asked for as the document starts, while the page's own code still loads, and the page's first
// call of each without arguments gets that answer.
(() => {
    "use strict";
    if (window.__DAREDOVE_BRIDGE__) return;

    const origin = "daredove://localhost";
    const handlers = new Map();
    let nextHandler = 1;

    function post(command, args) {
        const channel = window.webkit && window.webkit.messageHandlers &&
            window.webkit.messageHandlers.daredove;
        if (!channel) return Promise.reject("bridge unavailable");
        return channel.postMessage(JSON.stringify({ cmd: command, args: args })).then(settle, settle);
    }

    // The launcher answers every message with the text of an error, {"ok":true,"value":...} or
    // {"ok":false,"error":...} as JSON (written by shell/bridge_wire.cpp), so that no JS value
    // is made in its process: the envelope turns back into a result or a refusal. A rejection
    // that carries no envelope (one of WebKit's own) stays as it came.
    function settle(outcome) {
        const text = typeof outcome === "string" ? outcome : outcome && outcome.message;
        let envelope = null;
        try {
            envelope = typeof text === "string" ? JSON.parse(text) : null;
        } catch (_) {
            // not an envelope
        }
        if (!envelope || typeof envelope !== "object" || typeof envelope.ok !== "boolean") {
            throw outcome;
        }
        if (envelope.ok) return envelope.value;
        throw envelope.error;
    }

    async function postRaw(command, body, headers) {
        const response = await fetch(origin + "/__bridge/" + encodeURIComponent(command), {
            method: "POST",
            body: body,
            headers: Object.assign({}, headers || {}, {
                "Content-Type": "application/octet-stream",
                // The launcher gathers the body into one buffer of this size
                // (shell/bridge_wire.hpp, with the path and the bound).
                "X-Body-Length": String(body.byteLength),
            }),
        });
        const text = await response.text();
        const value = text.length ? JSON.parse(text) : null;
        if (response.ok) return value;
        throw value;
    }

    const askedAtStart = new Map();

    function askAtStart(command) {
        const answer = post(command, {});
        answer.catch(() => {});  // the page's own call sees a refusal, if any
        askedAtStart.set(command, answer);
    }

    // A call whose message is the one sent at the start.
    function withoutArguments(args) {
        return args === undefined || JSON.stringify(args) === "{}";
    }

    function invoke(command, args, options) {
        if (args instanceof ArrayBuffer) args = new Uint8Array(args);
        if (args instanceof Uint8Array) {
            return postRaw(command, args, options && options.headers);
        }
        const early = askedAtStart.get(command);
        if (early && withoutArguments(args)) {
            askedAtStart.delete(command);
            return early;
        }
        return post(command, args === undefined ? {} : args);
    }

    async function listen(event, handler, options) {
        const target = (options && options.target) || { kind: "Any" };
        const id = nextHandler++;
        handlers.set(id, handler);
        let eventId;
        try {
            eventId = await invoke("plugin:event|listen", { event, target, handler: id });
        } catch (error) {
            handlers.delete(id);
            throw error;
        }
        return () => {
            handlers.delete(id);
            return invoke("plugin:event|unlisten", { event, eventId });
        };
    }

    function deliver(handlerId, message) {
        const handler = handlers.get(handlerId);
        if (handler) handler(message);
    }

    // Links meant for a new window (target "_blank", or any link clicked with Ctrl or Shift)
    // open in the system's browser when they are http, https, mailto or tel addresses.
    window.addEventListener("click", (event) => {
        if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
        const link = event.target instanceof Element ? event.target.closest("a") : null;
        if (!link || !link.href) return;
        const external = link.target === "_blank" || event.ctrlKey || event.shiftKey;
        if (!external) return;
        let url;
        try {
            url = new URL(link.href, window.location.href);
        } catch (_) {
            return;
        }
        if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
        event.preventDefault();
        invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
    }, true);

    if (window.location.href.startsWith(origin + "/")) {
        askAtStart("get_stored");
        askAtStart("restore_session");
    }

    Object.defineProperty(window, "__DAREDOVE_BRIDGE__", {
        value: Object.freeze({
            invoke,
            listen,
            deliver,
            windowLabel: "main",
            webviewLabel: "main",
            resizeEvent: "window-resized",
        }),
        writable: false,
        configurable: false,
    });
})();

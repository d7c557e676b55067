// The low-level bridge the desktop shell injects into the page before any of its scripts run:
// one call per command, event subscriptions, and the labels of the page's own window and web view.
// Its interface is declared once, beside the injected script.
export type {
  DaredoveBridge as Bridge,
  EventMessage,
  EventTarget,
  InvokeArgs,
  InvokeOptions,
} from '../../../src/shell/page/bridge';

export {
  Channel,
  emit,
  emitTo,
  hasHost,
  installBridge,
  invoke,
  listen,
  NO_HOST_ERROR,
  type EventHandler,
  type HostEvent,
  type Json,
  type UnlistenFn,
} from './bridge';
export { SubscriptionGuard } from './guard';
export { hostStoreGet, hostStoreRemove, hostStoreSet } from './store';
export {
  currentWindowLabel,
  getAllWindows,
  getCurrentWindow,
  WindowHandle,
  type PhysicalPosition,
  type PhysicalSize,
} from './window';
export { getCurrentWebview, WebviewHandle, type DragDropEvent } from './webview';

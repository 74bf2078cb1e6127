import type { Attachment } from 'svelte/attachments';
import { getCurrentWindow } from '$lib/host';

// Controls inside a drag region keep their own clicks.
const INTERACTIVE = 'button, a, input, select, textarea, [role="button"], [data-no-drag]';

/**
 * Makes an element the window's drag region: pressing on it and dragging moves the window, a
 * double click toggles maximised unless `maximize` is false.
 */
export function dragRegion({
  maximize = true,
}: { maximize?: boolean } = {}): Attachment<HTMLElement> {
  return (node) => {
    const onMouseDown = (event: MouseEvent) => {
      if (event.button !== 0) return;
      if (event.target instanceof Element && event.target.closest(INTERACTIVE)) return;
      const win = getCurrentWindow();
      if (event.detail === 2) {
        if (maximize) win.internalToggleMaximize().catch(() => {});
        return;
      }
      win.startDragging().catch(() => {});
    };
    node.setAttribute('data-drag-region', '');
    node.addEventListener('mousedown', onMouseDown);
    return () => node.removeEventListener('mousedown', onMouseDown);
  };
}

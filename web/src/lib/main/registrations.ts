// Feature code announces itself: every `src/lib/**/*.feature.ts` module runs once, before the
// first page renders, and registers its tab views, widget views and main-page parts
// (`registerTabView`, `registerWidgetView`, `setMainFeatures`). Nothing else imports them.
import.meta.glob('/src/lib/**/*.feature.ts', { eager: true });

import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
  preprocess: vitePreprocess(),
  kit: {
    // A single-page app: every route is rendered in the client, index.html is the fallback.
    adapter: adapter({ pages: 'build', assets: 'build', fallback: 'index.html', strict: false }),
    appDir: '_app',
  },
};

export default config;

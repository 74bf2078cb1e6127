// Generates src/lib/paraglide before tools that do not run the Vite plug-in.
import { compile } from '@inlang/paraglide-js';
import { paraglideOptions } from './paraglide-options.js';

await compile(paraglideOptions);

import { name } from './own-import.mjs';

ran.push(name);

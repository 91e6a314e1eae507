// The crypto the game's engine calls in the browser: @noble's audited AES-CBC (PKCS#7),
// PBKDF2, HMAC and SHA-1, loaded as they ship (relative ES modules, no bundler).
import { cbc } from './noble/ciphers/aes.js';
import { pbkdf2 } from './noble/hashes/pbkdf2.js';
import { hmac } from './noble/hashes/hmac.js';
import { sha1 } from './noble/hashes/legacy.js';

globalThis.quorlCrypto = { cbc, pbkdf2, hmac, sha1 };

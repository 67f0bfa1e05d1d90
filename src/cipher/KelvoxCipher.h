/* KelvoxCipher: the key agreement and stream transform of a game connection, behind a plain C interface.
 *
 * Key agreement is finite-field Diffie-Hellman on the 2048-bit MODP group (RFC 3526 group 14) with fresh
 * ephemeral keys per handle; public values travel as 256 big-endian bytes. A peer value must lie in the
 * group's prime-order subgroup (1 < y < p - 1 and y^q = 1), so 0, 1, p - 1, p and anything above p fail.
 * The shared secret, padded to 256 bytes, goes through HKDF-SHA256 with an empty salt and
 * info = "KelvoxCipher v1 AES-256-CTR" || client value || server value, into 96 bytes: the client-to-server
 * AES-256-CTR key (32) and IV (16), then the server-to-client key and IV. The private key is dropped once
 * the handle is activated.
 *
 * Every function that returns int32_t returns nonzero on success and 0 on failure: an unknown, freed or
 * malformed handle, a call before kv_cipher_activate where one is needed, a null pointer, a negative size or
 * a peer value that is not a valid group element all fail without touching the buffers.
 *
 * Handles are checked numbers, not pointers: a freed or made-up handle is refused, never followed. One
 * handle is used by one thread at a time; different handles may be used from different threads at once.
 * At most 4096 handles are live at a time.
 *
 * The wire gives no room to authenticate the peer: an active attacker in the middle can read and change the
 * stream. There is no integrity check either; the transform is confidentiality only.
 */
#ifndef KELVOX_CIPHER_H
#define KELVOX_CIPHER_H

#include <stdint.h>

#if defined(__GNUC__)
#define KV_CIPHER_API __attribute__((visibility("default")))
#else
#define KV_CIPHER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a public value, in bytes. */
#define KV_CIPHER_KEY_BYTES 256

/* A new client-side handle; 0 or -1 on failure (this library returns 0: no key, or 4096 handles live). */
KV_CIPHER_API intptr_t kv_cipher_new(void);
/* A new server-side handle (the local game server); 0 or -1 on failure. */
KV_CIPHER_API intptr_t kv_cipher_new_server(void);
/* Writes this side's 256-byte public value to `out` and sets *agreed and *size to 256. Calling it again
 * writes the same value. */
KV_CIPHER_API int32_t kv_cipher_prepare(intptr_t handle, uint8_t* out, uint16_t* agreed, uint16_t* size);
/* Derives both directions' keys from the peer's public value; agreed and size must be 256. Needs
 * kv_cipher_prepare first (its value goes into the derivation) and succeeds once per handle; a refused
 * peer value leaves the handle as it was. */
KV_CIPHER_API int32_t kv_cipher_activate(intptr_t handle, uint16_t agreed, const uint8_t* peer, uint16_t size);
/* Transforms `size` bytes in place; `outgoing` 1 for bytes about to be sent, 0 for bytes received.
 * Each direction keeps its own running state, so chunks of any size give the bytes of the whole.
 * Size 0 succeeds without work once the handle is active; before activation every call fails. */
KV_CIPHER_API int32_t kv_cipher_transform(intptr_t handle, uint8_t* data, int32_t size, int32_t outgoing);
/* Releases the handle and wipes its secrets. An unknown handle is ignored. */
KV_CIPHER_API void kv_cipher_free(intptr_t handle);

#ifdef __cplusplus
}
#endif

#endif /* KELVOX_CIPHER_H */

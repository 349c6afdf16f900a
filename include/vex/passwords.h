/*
 * vex/passwords.h - stored password forms: checking a clear text against a
 * stored value, the two reversible forms, and the one-way forms a stored
 * value may carry.
 *
 * A stored password is one NUL-terminated string whose first characters
 * name its form:
 *
 *   "%" symbols          local reversible form, equal as a whole
 *   "*" symbols          local reversible form, equal over the stored
 *                        symbols only (at least one symbol)
 *   "+" symbols          foreign reversible form (zero fill, no test of
 *                        invalid characters), equal as a whole
 *   "&" + 13 characters  traditional DES crypt (salt and hash)
 *   "&$1$" ...           MD5-crypt ("$1$", salt, "$", 22 hash characters)
 *   "{NS-MTA-MD5}" + 64  32 lowercase hex digits of a salted MD5 digest,
 *                        then the 32-character salt (76 characters in all)
 *   "{SHA}" + 28         Base64 of the SHA-0 digest (33 characters in all)
 *   anything else        clear text, compared byte for byte (an "&" or "{"
 *                        value that fits none of the rows above included)
 *
 * The reversible forms are obfuscation, not protection: anyone holding the
 * stored value and the tables below gets the clear text back.  They are
 * kept exactly because other programs of the suite read and write them.
 *
 * Digests and encoded symbols are compared in constant time.  Nothing here
 * logs, keeps or returns a clear text except DecryptPassword's output.
 * Every operation works on the caller's buffers and its own stack; the
 * tables are read only, so all of them may run on any thread at once.
 */
#ifndef VEX_PASSWORDS_H
#define VEX_PASSWORDS_H

#include "vex/export.h"

enum PasswordResult {
  /* CheckPassword: the clear text does not match the stored value. */
  kPasswordMismatch = 58
};

enum PasswordLimit {
  /* Clear-text characters the reversible encoder takes (the rest is ignored). */
  kPasswordClearMax = 60,
  /* Symbols the reversible decoder reads. */
  kPasswordSymbolsMax = 80,
  /* Output of the reversible encoder: form character, 80 symbols, NUL. */
  kPasswordEncodedSize = 82,
  /* Output of DecryptPassword for a reversible value: 60 characters and NUL. */
  kPasswordDecodedSize = 61,
  /* Output of pw_encrypt: the longest MD5-crypt result and its NUL. */
  kPasswordCryptSize = 35,
  /* Symbols of the uu table (the encoder uses the first 64). */
  kPasswordSymbolCount = 66,
  /* Bytes of XorMask. */
  kPasswordMaskSize = 6,
  /* ns_mta_hash_alg output: 32 hex digits and NUL. */
  kPasswordNsDigestSize = 33,
  /* sha_hash_alg output: 28 Base64 characters and NUL. */
  kPasswordShaTextSize = 29,
  /* Work buffer of the salted MD5 form: salt, "Y", clear text, 0xF7, salt. */
  kPasswordNsWork = 2048
};

VEX_BEGIN_DECLS

/* The characters a clear text of a "%" or "*" value may not hold: "*" and the double quote. */
VEX_API extern const char *InvalidPasswordCharacters;
/* Symbol alphabet of the reversible forms: 66 distinct characters and a NUL. */
VEX_API extern const char uu[kPasswordSymbolCount + 1];
/* Clear-text byte i is combined by exclusive-or with XorMask[i % 6] before packing. */
VEX_API extern const unsigned char XorMask[kPasswordMaskSize];

/*
 * 0 when Clear matches Stored (forms above), else kPasswordMismatch.  A null
 * argument, a "*" value without symbols and a crypt step that fails are
 * mismatches.  Neither argument is changed.
 */
VEX_API int CheckPassword(const char *Clear, const char *Stored);

/*
 * The reversible encoder.  Drops one leading "-", takes at most
 * kPasswordClearMax characters of Clear, and writes into Out (at least
 * kPasswordEncodedSize bytes) "+" (Foreign non-zero: zero fill) or "%"
 * (Foreign 0: "********" fill) and four symbols per group of three bytes (at
 * least two groups), then a NUL.  A null Clear encodes as empty; a null Out
 * writes nothing.
 */
VEX_API void EncryptForeignOrLocalPassword(const char *Clear, char *Out, int Foreign);
/* The local form: EncryptForeignOrLocalPassword(Clear, Out, 0). */
VEX_API void EncryptPassword(const char *Clear, char *Out);
/* The foreign form: EncryptForeignOrLocalPassword(Clear, Out, 1). */
VEX_API void EncryptForeignPassword(const char *Clear, char *Out);

/*
 * The clear text of a stored value into Out.  A "%", "*" or "+" value is
 * decoded (at most kPasswordSymbolsMax symbols; a symbol not in uu reads as
 * position 0) into at most kPasswordDecodedSize bytes; for "%" and "*"
 * trailing "*" and double quotes are then removed.  An "&" value of 14
 * characters (DES crypt) gives the empty text.  Any other value is copied
 * whole: Out must then hold strlen(Stored) + 1 bytes.  A null Stored gives
 * the empty text; a null Out writes nothing.
 */
VEX_API void DecryptPassword(const char *Stored, char *Out);

/*
 * The crypt step of the "&" forms: MD5-crypt when Salt begins with "$1$",
 * else traditional DES crypt on Salt's first two characters (a missing one
 * counting as "A"); only the first 8 characters of Clear count for DES.
 * Writes the result into Out (Size bytes, at least kPasswordCryptSize for
 * MD5-crypt) and returns Out; null (Out empty when Size > 0) when the crypt
 * step fails, a salt character is outside the crypt alphabet, or the result
 * does not fit in Size bytes.
 */
VEX_API char *pw_encrypt(const char *Clear, const char *Salt, char *Out, int Size);

/*
 * The Base64 text (standard alphabet, "=" padding, 28 characters) of the
 * SHA-0 digest (FIPS 180, 1993) of Clear's bytes into Out (Size bytes; only
 * the whole groups that fit are written).  Returns Out.
 */
VEX_API char *sha_hash_alg(char *Out, int Size, const char *Clear);
/*
 * Compares Encoded (the value behind "{SHA}") with sha_hash_alg of Clear:
 * 0 when equal, otherwise the sign of the first differing byte.  Equal
 * lengths are compared in constant time.
 */
VEX_API int sha_cmp_pw(const char *Clear, const char *Encoded);

/*
 * The 32 lowercase hex digits of the MD5 digest of salt, "Y", Clear, byte
 * 0xF7 and salt again (cut at kPasswordNsWork - 1 bytes) into Out
 * (kPasswordNsDigestSize bytes), NUL-terminated.  Salt is taken up to its
 * NUL.  Returns Out.
 */
VEX_API char *ns_mta_hash_alg(char *Out, const char *Salt, const char *Clear);
/*
 * Stored is the value behind "{NS-MTA-MD5}": 32 digest digits, then the
 * salt (the rest of the text, at most 32 characters used).  0 when the
 * digest of Clear with that salt equals the stored digits (constant time),
 * else 1 (also for a Stored shorter than 32 characters).
 */
VEX_API int ns_mta_md5_cmp_pw(const char *Clear, const char *Stored);
/* Writes 2 * N lowercase hex digits of Bytes (high nibble first) into Out; no NUL. */
VEX_API void ns_mta_hexify(char *Out, const unsigned char *Bytes, int N);

VEX_END_DECLS

#endif /* VEX_PASSWORDS_H */

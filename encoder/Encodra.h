/* Encodra: drives the USB HID card encoder. One export per encoder command; each returns the
 * encoder's status byte (0 success, 1..13 encoder errors, 15 write failed, 16 no answer).
 * Numeric arguments are passed as integers of which only the low byte is used. */
#ifndef ENCODRA_H
#define ENCODRA_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ENCODRA_BUILDING)
#define ENCODRA_API __attribute__((visibility("default")))
#else
#define ENCODRA_API
#endif

ENCODRA_API unsigned char FindTheDevice(void);

ENCODRA_API unsigned char ReadCardSNR(unsigned char *serial /* out, 4 bytes */);
ENCODRA_API unsigned char MainCardReg(int sector, const unsigned char *password /* 6 bytes */);
ENCODRA_API unsigned char MainCardCan(void);
ENCODRA_API unsigned char ReaderAuth(void);
ENCODRA_API unsigned char ReaderReAuth(void);
ENCODRA_API unsigned char CardRegister(void);
ENCODRA_API unsigned char CardCancell(void);

ENCODRA_API unsigned char WriteRegCardBlock(int sector, int block, const unsigned char *data, int length);
ENCODRA_API unsigned char ReadRegCardBlock(int sector, int block, unsigned char *data /* out, 16 bytes */);
ENCODRA_API unsigned char WriteRegCardSetion(int sector, const unsigned char *data, int length);
ENCODRA_API unsigned char ReadRegCardSetion(int sector, unsigned char *data /* out, 48 bytes */);

ENCODRA_API unsigned char WriteCardBlock(int mode, const unsigned char *key, int sector, int block,
                                         const unsigned char *data, int length);
ENCODRA_API unsigned char ReadCardBlock(int mode, const unsigned char *key, int sector, int block,
                                        unsigned char *data /* out, 16 bytes */);
ENCODRA_API unsigned char WriteCardSetion(int mode, const unsigned char *key, int sector,
                                          const unsigned char *data, int length);
ENCODRA_API unsigned char ReadCardSetion(int mode, const unsigned char *key, int sector,
                                         unsigned char *data /* out, 48 bytes */);
ENCODRA_API unsigned char SetCardSetionKey(int mode, const unsigned char *key, int sector, int option,
                                           const unsigned char *newKey);

#ifdef __cplusplus
}
#endif

#endif

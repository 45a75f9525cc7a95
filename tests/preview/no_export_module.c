/* A well-formed shared object that exports no GetInterface: the tool must
   load it and then refuse it. */
int Scanline50PreviewTestValue(void);

int Scanline50PreviewTestValue(void) { return 42; }

namespace zetan {}

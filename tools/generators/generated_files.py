"""Writing of generated files: an unchanged file is left alone (its time included), so nothing built from it
is rebuilt when a generator runs again."""
import os


def write_if_changed(path, text, encoding='utf-8'):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    try:
        with open(path, encoding=encoding, newline='') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding=encoding, newline='') as f:
        f.write(text)
    os.replace(tmp, path)
